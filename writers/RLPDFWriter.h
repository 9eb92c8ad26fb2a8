// The PDF writer behind the filter, shared by its own files and the tests:
// number and string formatting, object numbering with the cross-reference
// table, the operators and objects of the document, and the page drawing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pagemodel/RLMetaFile.h"
#include "platform/graphics/FontMetrics.h"
#include "platform/system/Streams.h"
#include "writers/RLPDFFilter.h"

namespace RLPDFFilter {

// PDF lengths are in points, 72 to the inch.
constexpr double PointsPerInch = 72;

// A real number with at most four decimals and "." as the decimal point,
// trailing zeros and a trailing "." dropped; never depends on the locale.
std::string Num(double x);
// A length in pixels at 96 dpi, written in points.
std::string Pt(double pixels);
// The same, appended to a line being built.
void AppendNum(std::string &out, double x);
void AppendPt(std::string &out, double pixels);
// The text AppendPt gives for a whole number of pixels, without floating point
// for the sizes a page has.
void AppendWholePt(std::string &out, int64_t pixels);
void AppendInt(std::string &out, int64_t n);
// An indirect reference "n 0 R".
std::string Ref(int n);
// Makes S fit between the parentheses of a literal string.
std::string EscapeString(std::string_view s);
void AppendEscapedString(std::string &out, std::string_view s);
// A text string of the document information: a literal string for ASCII,
// otherwise the code page 1252 text as UTF-16BE with a byte-order mark.
std::string TextString(std::string_view s);
// Makes S one PDF name token (without its leading "/").
std::string EscapeName(std::string_view s);
// The dash-pattern operator of a meta pen style.
std::string_view DashPattern(int penStyle);
// "D:" and the local date and time as YYYYMMDDHHMMSS.
std::string CreationTime(const std::tm &local);

// The 14 standard Type 1 font names, in the order in which they are compared.
extern const char *const StandardFontNames[14];

// The base font under which a standard font is written: the canonical name of
// the variant that the meta style bits ask for (bold, italic), or the given
// variant when the name already names one. Empty when Name (blanks removed,
// case ignored) is not a standard font name.
std::string StandardBaseFont(std::string_view name, TRLMetaFontStyles style);
// Standard fonts without a text encoding of their own.
bool IsSymbolicStandardFont(std::string_view baseFont);
// The base font of a font written as TrueType, as a name token: the name
// without blanks (an empty one replaced), escaped and cut so that with the
// style suffixes (",BoldItalic", ",Bold", ",Italic", then ",Underline",
// ",StrikeOut") it stays within 127 bytes.
std::string TrueTypeBaseFont(std::string_view name, TRLMetaFontStyles style);

// Pieces of the formatting that the writer's operators and its
// cross-reference table build their text with.

// Writes N backwards from END, two digits at a time; returns the first character.
char *DigitsBefore(char *end, uint64_t n);
// Room that PutWholePt needs: 19 digits, sign and fraction for any int64.
constexpr size_t WholePtRoom = 32;
// Writes the text of AppendWholePt at P; returns its end.
char *PutWholePt(char *p, int64_t pixels);
// The hexadecimal digits by value, upper case.
inline constexpr char HexDigits[] = "0123456789ABCDEF";

} // namespace RLPDFFilter

// Meta colour as it reaches the PDF operators.
struct TRLPDFColor {
  uint8_t Red = 0, Green = 0, Blue = 0;
};

// Pen and brush of a page object as the operators need them: meta style codes
// (a clear pen or brush paints nothing), width in page pixels, colour.
struct TRLPDFPen {
  TRLMetaPenStyle Style = RLMetaFile::MetaPenStyleSolid;
  int32_t Width = 0;
  TRLPDFColor Color;
};
struct TRLPDFBrush {
  TRLMetaBrushStyle Style = RLMetaFile::MetaBrushStyleSolid;
  TRLPDFColor Color;
};

// A text object with its measures: bounds, origin, meta alignment, layout
// and flags, the text with its macros put in, the font, and the widths of
// "1" and of the text and its height in pixels. PixelEm is the whole-pixel em
// the page measured at; FontWidth is the text in the widths a reader takes
// for the font, in 1/1000 em (0 when unknown).
struct TRLPDFText {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  int32_t OriginX = 0;
  TRLMetaTextAlignment Alignment = RLMetaFile::MetaTextAlignmentLeft;
  TRLMetaTextLayout Layout = RLMetaFile::MetaTextLayoutTop;
  TRLMetaTextFlags Flags = 0;
  std::string Text;
  TRLPDFColor Color;
  std::string FontName;
  TRLMetaFontStyles FontStyle = 0;
  int PixelEm = 0;
  int64_t FontWidth = 0;
  int OneWidth = 0, TextWidth = 0, TextHeight = 0;
};

// What a TrueType font object and its descriptor give of a font, in units
// of 1/1000 em: the character range with its advance widths, the bounding box
// and the outline values. Descent is positive, as the metrics measure it.
struct TRLPDFFontMetrics {
  int FirstChar = 0, LastChar = -1;
  int Widths[256] = {};
  int Flags = 32;
  int BBoxLeft = 0, BBoxTop = 0, BBoxRight = 0, BBoxBottom = 0;
  int ItalicAngle = 0, CapHeight = 0, XHeight = 0, Ascent = 0, Descent = 0, Leading = 0;
  int MaxWidth = 0, AvgWidth = 0;
};

// The six strings of the document information dictionary. They have no
// One registered font: name as the page stores it, meta style bits, the
// object number reserved for its font object.
struct TRLPDFFontEntry {
  std::string Name;
  TRLMetaFontStyles Style = 0;
  int Number = 0;
};

// Ascending object numbers (pages, images) kept as byte-sized steps, so a list
// of a hundred thousand costs about a hundred kilobytes.
class TRLPDFNumberList {
public:
  void Clear();
  void Add(int n);
  int Count() const { return count_; }
  bool Empty() const { return count_ == 0; }
  template <class F> void ForEach(F f) const {
    int n = 0;
    for (size_t i = 0; i < steps_.size();) {
      unsigned step = 0;
      for (int shift = 0;; shift += 7) {
        uint8_t b = steps_[i++];
        step |= unsigned(b & 127) << shift;
        if (!(b & 128))
          break;
      }
      n += static_cast<int>(step);
      f(n);
    }
  }

private:
  std::vector<uint8_t> steps_;
  int count_ = 0, last_ = 0;
};

// The offsets of the objects for the cross-reference table. Only a window of
// recent numbers stays in memory; older entries move to an unnamed temporary
// file, and the few numbers still unwritten then (objects referred to before
// they are written) are kept aside, so memory does not grow with the document.
class TRLPDFXref {
public:
  TRLPDFXref() = default;
  TRLPDFXref(const TRLPDFXref &) = delete;
  TRLPDFXref &operator=(const TRLPDFXref &) = delete;

  void Clear();
  // Raises for a number written twice.
  void Set(int n, int64_t offset);
  // Calls f(offset) for the numbers 1 to highest in order; raises for a
  // number that was never written.
  void ForEach(int highest, const std::function<void(int64_t)> &f);
  // Entries held in memory, for the tests of the window.
  size_t WindowSize() const { return window_.size(); }

  static constexpr size_t Window = 8192;

private:
  struct TFileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
  };
  void Spill();

  int base_ = 1; // number of window_[0]
  std::deque<int64_t> window_;
  std::unique_ptr<std::FILE, TFileCloser> spill_;
  std::vector<int> holes_; // spilled while unwritten, ascending
  std::vector<std::pair<int, int64_t>> late_;
};

namespace RLPDFFilter {
struct TDrawCache;
}

// The byte-level side of the PDF writer: counts every byte, hands out object
// numbers, keeps the offsets for the cross-reference table and writes the
// document's fixed objects. The filter drives it page by page.
class TRLPDFWriter {
public:
  explicit TRLPDFWriter(TStream &output);
  ~TRLPDFWriter();
  TRLPDFWriter(const TRLPDFWriter &) = delete;
  TRLPDFWriter &operator=(const TRLPDFWriter &) = delete;

  // Writing primitives. Output is buffered; Flush hands it to the stream.
  void WriteText(std::string_view s);
  void WriteLine(std::string_view s);
  void Flush();
  int64_t ByteCount() const { return flushed_ + static_cast<int64_t>(buffer_.size()); }

  // Object numbering. Reserved numbers only grow, so NewObjectNumber skips
  // them with a cursor over the outstanding ones.
  int ReserveObjectNumber();
  int NewObjectNumber();
  int HighestObjectNumber() const;
  int BeginObject(int n = 0);
  void EndObject();
  int BeginPlainObject(int n);
  void EndPlainObject();
  int64_t BeginStream();
  int64_t EndStream();

  // Coordinates of the page being written: y is flipped against its height.
  void SetPageHeight(int heightPx) { pageHeight_ = heightPx; }
  int PageHeight() const { return pageHeight_; }
  std::string Point(double x, double y) const;
  std::string Rect(int left, int top, int right, int bottom) const;
  static std::string Color(const TRLPDFColor &c);

  // Content-stream operators of the page objects. A clear pen strokes
  // nothing and a clear brush fills nothing.
  void WritePixel(int left, int top, int right, int bottom, const TRLPDFColor &color);
  void WriteLineObject(const TRLPDFPen &pen, int x1, int y1, int x2, int y2);
  void WriteRectangle(const TRLPDFPen &pen, const TRLPDFBrush &brush, int left, int top, int right,
                      int bottom);
  void WriteFillRect(const TRLPDFBrush &brush, int left, int top, int right, int bottom);
  void WriteEllipse(const TRLPDFPen &pen, const TRLPDFBrush &brush, int left, int top, int right,
                    int bottom);
  // Points: a range of records with X and Y.
  template <class Points>
  void WritePolygon(const TRLPDFPen &pen, const TRLPDFBrush &brush, const Points &points) {
    if (points.empty() || !BeginShape(pen, brush))
      return;
    WritePath(points);
    WriteLine(PaintOperator(pen, brush));
  }
  template <class Points> void WritePolyline(const TRLPDFPen &pen, const Points &points) {
    if (points.empty() || IsClearPen(pen))
      return;
    WriteStrokeSettings(pen);
    WritePath(points);
    WriteLine("S");
  }
  void WriteSetClip(int left, int top, int right, int bottom);
  void WriteResetClip();
  void WriteTextObject(const TRLPDFText &text);
  // Places image resource Index stretched over the bounds.
  void WriteImagePlacement(int index, int left, int top, int right, int bottom);

  // Document structure.
  void BeginDocument(int widthPx, int heightPx, const TRLPDFFilterDocumentInfo &info,
                     const std::string &creationTime);
  // Page object and the start of its contents stream.
  void BeginPage(int widthPx, int heightPx);
  // Closes the page's clips still open, ends the contents stream and writes
  // its length object.
  void EndPage();
  // Resources, page tree, cross-reference table and trailer; fonts must have
  // been written before.
  void EndDocument();

  // Fonts: the index (from 1) of the entry of this name (case ignored) and
  // style; the entry keeps the name's first FontNameLimit bytes.
  static constexpr size_t FontNameLimit = 127;
  int RegisterFont(std::string_view name, TRLMetaFontStyles style);
  const std::vector<TRLPDFFontEntry> &Fonts() const { return fonts_; }
  // Writes the font object of a standard font entry; false when it is not one.
  bool WriteStandardFont(int index);
  // Writes entry Index as a TrueType font with its widths, followed by its descriptor.
  void WriteTrueTypeFont(int index, const TRLPDFFontMetrics &metrics);

  // Images: each returns the resource index of the image object written.
  // Pixels are red, green, blue bytes, rows from top to bottom.
  int WriteBitmapImage(int width, int height, const uint8_t *rgb);
  int WriteJPEGImage(int width, int height, bool gray, const std::string &jpegBytes);
  const TRLPDFNumberList &Images() const { return images_; }
  const TRLPDFNumberList &PageList() const { return pages_; }
  int InfoNumber() const { return info_; }
  int CatalogNumber() const { return catalog_; }

  // What the page side keeps from page to page of this writer's document.
  RLPDFFilter::TDrawCache &DrawCache();

private:
  static bool IsClearPen(const TRLPDFPen &pen) {
    return pen.Style == RLMetaFile::MetaPenStyleClear;
  }
  static bool IsClearBrush(const TRLPDFBrush &brush) {
    return brush.Style == RLMetaFile::MetaBrushStyleClear;
  }
  void WriteStrokeSettings(const TRLPDFPen &pen);
  // Writes the colours a shape needs; false when it draws nothing.
  bool BeginShape(const TRLPDFPen &pen, const TRLPDFBrush &brush);
  static const char *PaintOperator(const TRLPDFPen &pen, const TRLPDFBrush &brush);
  template <class Points> void WritePath(const Points &points) {
    bool first = true;
    for (const auto &p : points) {
      AppendPoint(buffer_, p.X, p.Y);
      buffer_ += first ? " m \r\n" : " l \r\n";
      first = false;
    }
  }
  void Put(const char *p, size_t n);
  void MaybeFlush() {
    if (buffer_.size() >= FlushSize)
      Flush();
  }
  void AppendPoint(std::string &out, double x, double y) const;
  void AppendRect(std::string &out, int left, int top, int right, int bottom) const;
  static void AppendColor(std::string &out, const TRLPDFColor &c);
  void WriteFillColor(const TRLPDFColor &color);
  void WriteRectPath(int left, int top, int right, int bottom);
  static constexpr size_t FlushSize = 64 * 1024;
  void SetOffset(int n);
  // Numbers (0: the next free number) and opens an object with the text after its number.
  int OpenObject(int n, std::string_view opening);
  // Ends the stream whose data began at Start and writes its length as object LengthNumber.
  void EndStreamWithLength(int lengthNumber, int64_t start);
  // The cross-reference table of every object handed out, the trailer and the end of file.
  void WriteCrossReference();

  TStream &out_;
  std::string buffer_;
  // Bytes handed to the stream; the buffer holds the rest of the count.
  int64_t flushed_ = 0;
  int pageHeight_ = 0;
  int docWidth_ = 0, docHeight_ = 0;
  TRLPDFXref offsets_;
  int lastSequential_ = 0;
  int maxReserved_ = 0;
  std::deque<int> outstanding_;
  int info_ = 0, catalog_ = 0, pageTree_ = 0, resources_ = 0;
  TRLPDFNumberList pages_;
  std::vector<TRLPDFFontEntry> fonts_;
  TRLPDFNumberList images_;
  int contents_ = 0, length_ = 0;
  // Clips of the current page not yet reset.
  int clipDepth_ = 0;
  int64_t streamStart_ = 0;
  // The operators of the last pen and fill colour, which neighbouring
  // objects mostly repeat; empty until first written.
  TRLPDFPen strokePen_;
  std::string strokeText_;
  TRLPDFColor fillColor_;
  std::string fillText_;
  std::unique_ptr<RLPDFFilter::TDrawCache> drawCache_;
};

class TGraphic;

namespace RLPDFFilter {

// Width and height in pixels of a text in a meta font, as the page's
// canvas measures it at 96 pixels per inch.
struct TTextSize {
  int Width = 0, Height = 0;
};
TTextSize MeasureText(const std::string &text, const TRLMetaFont &font);

// A picture made ready for its image object: raw RGB bytes or a JPEG file.
struct TPreparedImage {
  int Width = 0, Height = 0;
  bool Jpeg = false;
  std::string Bytes;
};
// Converts (and for JPEG compresses) the picture in memory; a picture of zero
// width or height gives Width 0. Pixels an icon's mask leaves uncovered are white.
TPreparedImage PrepareImage(const TGraphic &graphic, TRLPDFFilterImageFormat format);

// A report repeats its few fonts on every row and often one picture, so the
// measured faces and the last picture made ready are kept for the document.
struct TDrawCache {
  struct TFace {
    std::string Name;
    TRLMetaFontStyles Style;
    int32_t Size;
    // The font service keeps its faces for the life of the process.
    const FontMetrics::TSizedFont *Metrics;
    int OneWidth;
    // The font at an em of 1000 pixels, whose advances are the widths a reader
    // takes for it, under the name the font table keeps.
    const FontMetrics::TSizedFont *Units;

    // The text in those widths; codes outside the font's range have none.
    int64_t FontWidth(std::string_view text) const {
      const FontMetrics::TTextMetric &tm = Units->TextMetric();
      int64_t width = 0;
      for (unsigned char c : text)
        if (c >= tm.FirstChar && c <= tm.LastChar)
          width += Units->CharWidth(c);
      return width;
    }
  };
  std::vector<TFace> Faces;
  size_t LastFace = 0;

  const TFace &Face(const std::string &name, TRLMetaFontStyles style, int32_t size);

  // Pictures larger than this are not held a second time.
  static constexpr size_t PictureLimit = 4 << 20;
  std::string PictureData;
  TRLPDFFilterImageFormat PictureFormat = ifJPeg;
  TPreparedImage Picture;
  bool HasPicture = false;

  const TPreparedImage *PictureOf(const std::string &data, TRLPDFFilterImageFormat format) const {
    return HasPicture && PictureFormat == format && PictureData == data ? &Picture : nullptr;
  }
  const TPreparedImage &KeepPicture(const std::string &data, TRLPDFFilterImageFormat format,
                                    TPreparedImage picture) {
    PictureData = data;
    PictureFormat = format;
    Picture = std::move(picture);
    HasPicture = true;
    return Picture;
  }
};

// The image object of an image object's picture; its resource index, 0 when
// the data hold no picture or an empty one.
int WriteImage(TRLPDFWriter &writer, const TRLImageObject &object, TRLPDFFilterImageFormat format);
// The image objects, the page object and the contents stream of one page.
void DrawPage(TRLPDFWriter &writer, TRLGraphicSurface &page, TRLPDFFilterImageFormat format);
// Every registered font: standard fonts by name, others as TrueType with the
// metrics of the font.
void WriteFonts(TRLPDFWriter &writer);

} // namespace RLPDFFilter
