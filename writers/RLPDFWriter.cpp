// The operators and objects of the PDF writer: coordinates and colours, the
// content-stream operators of the page objects, the document's fixed objects,
// the page objects, font objects and image objects.
#include "writers/RLPDFWriter.h"

#include "platform/system/Strings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

using namespace RLPDFFilter;

// Turns drawing calls in page pixels into PDF text, gathered in buffer_ and handed to the output
// stream as it grows. BeginDocument writes the info and catalog objects and reserves numbers for
// the page tree and the resources, which EndDocument writes once pages, fonts and images are
// known. The operators land in the contents stream that BeginPage leaves open, so image and font
// objects have to be written while no page is open. RegisterFont and the image writers give the
// indices by which pages name their resources. Fonts registered while drawing must be written
// before EndDocument, because their object numbers are already reserved.
TRLPDFWriter::TRLPDFWriter(TStream &output) : out_(output) { buffer_.reserve(FlushSize + 4096); }

// Defined here, where TDrawCache is a complete type: the header only forward-declares it ahead of
// the class, and unique_ptr needs the whole type to delete it.
TRLPDFWriter::~TRLPDFWriter() = default;

// Made on first use; BeginDocument drops it, so a reference must not be kept from one document to
// the next.
TDrawCache &TRLPDFWriter::DrawCache() {
  if (!drawCache_)
    drawCache_ = std::make_unique<TDrawCache>();
  return *drawCache_;
}

// PDF counts y upwards from the bottom edge, the page downwards from the top. On a page 1000
// pixels high, y = 100 becomes 900 pixels, written as 675 points.
void TRLPDFWriter::AppendPoint(std::string &out, double x, double y) const {
  AppendPt(out, x);
  out += ' ';
  AppendPt(out, pageHeight_ - y);
}

namespace {

// A whole number of pixels in points, and a whole number, for TOperatorText.
struct WholePt {
  int64_t Pixels;
};
struct Int {
  int64_t Value;
};

// Gathers the text of an operator or two on the stack, so that it joins the
// output in one piece instead of number by number; when it runs short of
// room it passes on what it holds.
class TOperatorText {
public:
  // Holds a reference, so the string must outlive this object. Text appended to the string
  // directly while some is still held here would come out ahead of it; call Done first.
  explicit TOperatorText(std::string &out) : out_(out) {}
  // A copy would carry a p_ that points into the other object's buffer.
  TOperatorText(const TOperatorText &) = delete;
  TOperatorText &operator=(const TOperatorText &) = delete;
  // Whatever is still held joins the output.
  ~TOperatorText() { Done(); }

  // N counts the terminating zero, which is left out. The assertion makes sure that a literal fits
  // once Done has emptied the buffer.
  template <size_t N> TOperatorText &operator<<(const char (&literal)[N]) {
    static_assert(N <= sizeof buf_);
    if (Room() < N - 1)
      Done();
    std::memcpy(p_, literal, N - 1);
    p_ += N - 1;
    return *this;
  }
  TOperatorText &operator<<(std::string_view s) {
    if (s.size() > Room())
      Done();
    // Text longer than the whole buffer goes straight to the output. The Done above has already
    // passed on what came before it, so the order holds.
    if (s.size() > Room())
      out_.append(s);
    else {
      std::memcpy(p_, s.data(), s.size());
      p_ += s.size();
    }
    return *this;
  }
  TOperatorText &operator<<(char c) {
    if (Room() < 1)
      Done();
    *p_++ = c;
    return *this;
  }
  TOperatorText &operator<<(WholePt pt) {
    if (Room() < WholePtRoom)
      Done();
    p_ = PutWholePt(p_, pt.Pixels);
    return *this;
  }
  TOperatorText &operator<<(Int n) {
    // The longest int64 takes 20 characters with its sign, so to_chars cannot run out of room
    // here.
    if (Room() < 24)
      Done();
    p_ = std::to_chars(p_, p_ + 24, n.Value).ptr;
    return *this;
  }
  // Adds what is held to the output.
  void Done() {
    // p_ returns to the start, so the object can be used again and a second Done, such as the
    // destructor's, adds nothing.
    out_.append(buf_, static_cast<size_t>(p_ - buf_));
    p_ = buf_;
  }

private:
  size_t Room() const { return static_cast<size_t>(buf_ + sizeof buf_ - p_); }

  std::string &out_;
  char buf_[256];
  char *p_ = buf_;
};

// The 256 fractions c / 255 a colour component can be, formatted once.
struct TComponentTexts {
  std::string Text[256];
  TComponentTexts() {
    for (int c = 0; c < 256; ++c)
      AppendNum(Text[c], c / 255.0);
  }
};

bool SamePen(const TRLPDFPen &a, const TRLPDFPen &b) {
  return a.Style == b.Style && a.Width == b.Width && a.Color.Red == b.Color.Red &&
         a.Color.Green == b.Color.Green && a.Color.Blue == b.Color.Blue;
}

bool SameColor(const TRLPDFColor &a, const TRLPDFColor &b) {
  return a.Red == b.Red && a.Green == b.Green && a.Blue == b.Blue;
}

} // namespace

// Differences are taken in 64 bits, so no bounds of a damaged page overflow.
void TRLPDFWriter::AppendRect(std::string &out, int left, int top, int right, int bottom) const {
  // The corner given is the lower left one, followed by width and height. On a page 1000 pixels
  // high, the bounds 10, 20, 110, 60 become 10, 940, 100, 40 pixels, written as "7.5 705 75 30".
  TOperatorText ops(out);
  ops << WholePt{left} << ' ' << WholePt{int64_t(pageHeight_) - bottom} << ' '
      << WholePt{int64_t(right) - left} << ' ' << WholePt{int64_t(bottom) - top};
}

void TRLPDFWriter::AppendColor(std::string &out, const TRLPDFColor &c) {
  // Built on the first call and shared by all writers. A component of 128 is 128 / 255 =
  // 0.50196..., kept as "0.502".
  static const TComponentTexts components;
  TOperatorText ops(out);
  ops << components.Text[c.Red] << ' ' << components.Text[c.Green] << ' '
      << components.Text[c.Blue];
}

std::string TRLPDFWriter::Point(double x, double y) const {
  std::string s;
  AppendPoint(s, x, y);
  return s;
}

std::string TRLPDFWriter::Rect(int left, int top, int right, int bottom) const {
  std::string s;
  AppendRect(s, left, top, right, bottom);
  return s;
}

std::string TRLPDFWriter::Color(const TRLPDFColor &c) {
  std::string s;
  AppendColor(s, c);
  return s;
}

// Formats the operators only when the pen differs from the last one, but writes them out in full
// on each call. So a Q that restores older settings, a new page, or a width set elsewhere cannot
// leave the wrong pen in force.
void TRLPDFWriter::WriteStrokeSettings(const TRLPDFPen &pen) {
  // The empty text marks that nothing is cached yet; without that test a first pen equal to the
  // default strokePen_ would write nothing.
  if (strokeText_.empty() || !SamePen(pen, strokePen_)) {
    strokePen_ = pen;
    strokeText_.clear();
    TOperatorText ops(strokeText_);
    // A damaged page may hold a negative width, which no reader accepts.
    ops << WholePt{IsClearPen(pen) || pen.Width < 0 ? 0 : pen.Width} << " w\r\n0 J\r\n"
        << DashPattern(pen.Style) << "\r\n";
    // AppendColor appends to the same string through its own buffer, so the width and dash pattern
    // must be there first.
    ops.Done();
    AppendColor(strokeText_, pen.Color);
    strokeText_ += " RG\r\n";
  }
  buffer_ += strokeText_;
}

// Works as WriteStrokeSettings does: the text is cached, yet written each time, so it does not
// depend on what the reader's state was before.
void TRLPDFWriter::WriteFillColor(const TRLPDFColor &color) {
  if (fillText_.empty() || !SameColor(color, fillColor_)) {
    fillColor_ = color;
    fillText_.clear();
    AppendColor(fillText_, color);
    fillText_ += " rg\r\n";
  }
  buffer_ += fillText_;
}

void TRLPDFWriter::WriteRectPath(int left, int top, int right, int bottom) {
  AppendRect(buffer_, left, top, right, bottom);
  buffer_ += " re\r\n";
}

// Must run before the path is begun, since PDF allows no colour or line settings between the
// path's first point and its painting operator.
bool TRLPDFWriter::BeginShape(const TRLPDFPen &pen, const TRLPDFBrush &brush) {
  bool stroke = !IsClearPen(pen), fill = !IsClearBrush(brush);
  if (stroke)
    WriteStrokeSettings(pen);
  if (fill)
    WriteFillColor(brush.Color);
  return stroke || fill;
}

// Expects that BeginShape returned true, so pen and brush are not both clear. "s" closes and
// strokes the path, "f" fills it, and "b" closes, fills and strokes it.
const char *TRLPDFWriter::PaintOperator(const TRLPDFPen &pen, const TRLPDFBrush &brush) {
  if (IsClearBrush(brush))
    return "s";
  if (IsClearPen(pen))
    return "f";
  return "b";
}

void TRLPDFWriter::WritePixel(int left, int top, int right, int bottom, const TRLPDFColor &color) {
  buffer_ += "0 w\r\n0 J\r\n";
  WriteFillColor(color);
  WriteRectPath(left, top, right, bottom);
  buffer_ += "f\r\n";
  MaybeFlush();
}

void TRLPDFWriter::WriteLineObject(const TRLPDFPen &pen, int x1, int y1, int x2, int y2) {
  if (IsClearPen(pen))
    return;
  WriteStrokeSettings(pen);
  TOperatorText ops(buffer_);
  ops << WholePt{x1} << ' ' << WholePt{int64_t(pageHeight_) - y1} << " m\r\n"
      << WholePt{x2} << ' ' << WholePt{int64_t(pageHeight_) - y2} << " l\r\nS\r\n";
  // Passes the text on before the size check, so that MaybeFlush counts this line too.
  ops.Done();
  MaybeFlush();
}

void TRLPDFWriter::WriteRectangle(const TRLPDFPen &pen, const TRLPDFBrush &brush, int left, int top,
                                  int right, int bottom) {
  // Rectangles are filled only, so a frame keeps exactly the width of its bounds.
  if (IsClearBrush(brush))
    return;
  WriteStrokeSettings(pen);
  WriteFillColor(brush.Color);
  WriteRectPath(left, top, right, bottom);
  buffer_ += "f\r\n";
  MaybeFlush();
}

void TRLPDFWriter::WriteFillRect(const TRLPDFBrush &brush, int left, int top, int right,
                                 int bottom) {
  if (IsClearBrush(brush))
    return;
  buffer_ += "0 w\r\n";
  WriteFillColor(brush.Color);
  WriteRectPath(left, top, right, bottom);
  buffer_ += "f\r\n";
  MaybeFlush();
}

void TRLPDFWriter::WriteEllipse(const TRLPDFPen &pen, const TRLPDFBrush &brush, int left, int top,
                                int right, int bottom) {
  if (!BeginShape(pen, brush))
    return;
  const double pi = 3.14159265358979323846;
  // The outline is a polygon of 36 points, 10 degrees apart. For the bounds 0, 0, 100, 60, point 0
  // is (100, 30) and point 9 is (50, 60). The path is not closed here because the painting
  // operators close it.
  for (int i = 0; i < 36; ++i) {
    double t = i * 2 * pi / 36;
    double x = std::cos(t) * (double(right) - left) / 2 + (double(left) + right) / 2;
    double y = std::sin(t) * (double(bottom) - top) / 2 + (double(top) + bottom) / 2;
    AppendPoint(buffer_, x, y);
    buffer_ += i == 0 ? " m " : " l ";
  }
  buffer_ += PaintOperator(pen, brush);
  buffer_ += "\r\n";
  MaybeFlush();
}

// "W" takes effect with the painting operator after it, and "n" ends the path without painting.
// The "q" saves the former clip for WriteResetClip or EndPage to restore, so nested clips narrow
// one another.
void TRLPDFWriter::WriteSetClip(int left, int top, int right, int bottom) {
  ++clipDepth_;
  buffer_ += "q\r\n";
  WriteRectPath(left, top, right, bottom);
  buffer_ += "W n\r\n";
  MaybeFlush();
}

// A reset without a clip before it restores nothing, so the saves of the
// page stay balanced.
void TRLPDFWriter::WriteResetClip() {
  if (clipDepth_ == 0)
    return;
  --clipDepth_;
  WriteLine("Q");
}

// Writes the text inside its own q and Q, so its clip, colour and scale end with it. This pair is
// closed here and therefore not counted in clipDepth_.
void TRLPDFWriter::WriteTextObject(const TRLPDFText &t) {
  using namespace RLMetaFile;
  // Pixel arithmetic in 64 bits: integer divisions as the page does them,
  // without overflow for the bounds of a damaged page.
  const int64_t w1 = t.OneWidth, left = t.Left, top = t.Top, right = t.Right, bottom = t.Bottom;
  const int64_t tw = t.TextWidth, th = t.TextHeight;
  buffer_ += "q\r\n";
  WriteFillColor(t.Color);
  TOperatorText ops(buffer_);
  if (!(t.Flags & MetaTextFlagAutoSize)) {
    // The clip gives the text room of one "1" on the side it may run over.
    int64_t l = left, r = right;
    switch (t.Alignment) {
    case MetaTextAlignmentLeft: r = right + w1; break;
    case MetaTextAlignmentRight: l = left - w1; break;
    case MetaTextAlignmentCenter:
    case MetaTextAlignmentJustify:
      l = left - w1 / 2;
      r = right + w1 / 2;
      break;
    default: break;
    }
    ops << WholePt{l} << ' ' << WholePt{pageHeight_ - bottom} << ' ' << WholePt{r - l} << ' '
        << WholePt{bottom - top} << " re\r\nW n\r\n";
  }
  // Justified text starts at OriginX, as left-aligned text does.
  int64_t x;
  switch (t.Alignment) {
  case MetaTextAlignmentRight: x = right - tw - w1; break;
  case MetaTextAlignmentCenter: x = (left + right - tw) / 2; break;
  default: x = t.OriginX; break;
  }
  const int64_t h = pageHeight_;
  // b is first the lower edge of the text box, measured from the bottom of the page, and is then
  // raised by a quarter of the text height to the baseline. With h = 1000, top = 100 and th = 20,
  // the top layout gives 880 + 5 = 885.
  int64_t b;
  switch (t.Layout) {
  case MetaTextLayoutTop: b = h - (top + th); break;
  case MetaTextLayoutCenter: b = h - ((top + bottom - th) / 2 + th); break;
  default: b = h - bottom; break;
  }
  b += th / 4;
  // Only reserves an object number for a new font. The font object itself cannot be written while
  // the contents stream is open.
  int font = RegisterFont(t.FontName, t.FontStyle);
  // The size is the em the page measured at, and the scale takes the font's
  // widths to the hinted advances, so a reader draws the text as wide as the
  // page laid it out.
  ops << "BT\r\n/F" << Int{font} << ' ' << WholePt{t.PixelEm} << " Tf\r\n";
  ops.Done();
  // The scale is in percent. A FontWidth of 3000 at an em of 16 pixels is 48 pixels wide; if the
  // page measured 50, the scale is 100000 * 50 / (16 * 3000) = 104.1667. Without an em or a known
  // width there is nothing to divide by, and the text keeps its natural width.
  if (t.PixelEm > 0 && t.FontWidth > 0) {
    std::string scale;
    AppendNum(scale, 100000.0 * static_cast<double>(tw) /
                         (static_cast<double>(t.PixelEm) * static_cast<double>(t.FontWidth)));
    // Compared after rounding to the written decimals. 100 is the PDF default, and the closing Q
    // of each text brings it back, so it can be left out.
    if (scale != "100") {
      buffer_ += scale;
      buffer_ += " Tz\r\n";
    }
  }
  ops << WholePt{x} << ' ' << WholePt{b} << " Td\r\n(";
  // The string is appended to buffer_ directly, so the opening parenthesis has to be there before
  // it.
  ops.Done();
  AppendEscapedString(buffer_, t.Text);
  buffer_ += ") Tj\r\nET\r\nQ\r\n";
  MaybeFlush();
}

// An image fills a unit square in PDF. The second matrix stretches it to the width and height of
// the bounds, and the first moves it to their lower left corner. Index 0 stands for no picture and
// draws nothing.
void TRLPDFWriter::WriteImagePlacement(int index, int left, int top, int right, int bottom) {
  if (index <= 0)
    return;
  TOperatorText ops(buffer_);
  ops << "q\r\n1 0 0 1 " << WholePt{left} << ' ' << WholePt{int64_t(pageHeight_) - bottom}
      << " cm\r\n"
      << WholePt{int64_t(right) - left} << " 0 0 " << WholePt{int64_t(bottom) - top}
      << " 0 0 cm\r\n/Image" << Int{index} << " Do\r\nQ\r\n";
  ops.Done();
  MaybeFlush();
}

void TRLPDFWriter::BeginDocument(int widthPx, int heightPx, const TRLPDFFilterDocumentInfo &info,
                                 const std::string &creationTime) {
  docWidth_ = widthPx;
  docHeight_ = heightPx;
  pageHeight_ = heightPx;
  // Object offsets count from the first byte of the header, so the byte count and the buffer must
  // start empty before it is written.
  flushed_ = 0;
  buffer_.clear();
  offsets_.Clear();
  lastSequential_ = maxReserved_ = 0;
  outstanding_.clear();
  pages_.Clear();
  fonts_.clear();
  images_.Clear();
  drawCache_.reset();

  WriteLine("%PDF-1.2");
  info_ = BeginObject(0);
  WriteLine("/CreationDate(" + EscapeString(creationTime) + ")");
  const std::pair<const char *, const std::string *> entries[] = {
      {"/Title", &info.Title},       {"/Subject", &info.Subject}, {"/Author", &info.Author},
      {"/Keywords", &info.KeyWords}, {"/Creator", &info.Creator}, {"/Producer", &info.Producer}};
  for (const auto &[key, value] : entries)
    if (!value->empty())
      WriteLine(key + TextString(*value));
  EndObject();

  catalog_ = BeginObject(0);
  WriteLine("/Type/Catalog");
  // The page tree lists pages not yet written, so it gets a number now for the catalog and the
  // pages to refer to, and its contents in EndDocument. The same holds for the resources.
  pageTree_ = ReserveObjectNumber();
  WriteLine("/Pages " + Ref(pageTree_));
  EndObject();
  resources_ = ReserveObjectNumber();
}

// Writes the page object, then opens its contents stream and leaves it open for the operators.
// Also sets the height against which they flip y.
void TRLPDFWriter::BeginPage(int widthPx, int heightPx) {
  pageHeight_ = heightPx;
  pages_.Add(BeginObject(0));
  WriteLine("/Type/Page");
  WriteLine("/Parent " + Ref(pageTree_));
  WriteLine("/Resources " + Ref(resources_));
  WriteLine("/MediaBox [ 0 0 " + Pt(widthPx) + " " + Pt(heightPx) + " ]");
  contents_ = ReserveObjectNumber();
  clipDepth_ = 0;
  WriteLine("/Contents " + Ref(contents_));
  EndObject();
  // The length stands ahead of the data, which may have left the buffer by the time its size is
  // known. It is therefore a reference to an object that EndPage writes after the stream.
  length_ = ReserveObjectNumber();
  BeginObject(contents_);
  WriteLine("/Length " + Ref(length_));
  streamStart_ = BeginStream();
}

void TRLPDFWriter::EndPage() {
  // Clips never reset are closed with the page.
  for (; clipDepth_ > 0; --clipDepth_)
    WriteLine("Q");
  EndStreamWithLength(length_, streamStart_);
}

// Entries are only appended, so an index written into a page stays valid for the document. The
// name is cut before the comparison; otherwise a name beyond the limit would not match its own
// entry and would be registered again each time.
int TRLPDFWriter::RegisterFont(std::string_view name, TRLMetaFontStyles style) {
  std::string_view cut = name.substr(0, FontNameLimit);
  for (size_t i = 0; i < fonts_.size(); ++i)
    if (fonts_[i].Style == style && SameText(fonts_[i].Name, cut))
      return static_cast<int>(i) + 1;
  fonts_.push_back({std::string(cut), style, ReserveObjectNumber()});
  return static_cast<int>(fonts_.size());
}

// Decides before opening the object, so after a false the reserved number is still unwritten and
// WriteTrueTypeFont can use it. An index outside the table raises through at().
bool TRLPDFWriter::WriteStandardFont(int index) {
  const TRLPDFFontEntry &font = fonts_.at(index - 1);
  std::string base = StandardBaseFont(font.Name, font.Style);
  if (base.empty())
    return false;
  BeginObject(font.Number);
  WriteText("/Type/Font/Subtype");
  WriteText("/Type1/Name/F" + std::to_string(index) + "/BaseFont/" + EscapeName(base));
  // Symbol fonts keep their built-in encoding, because their codes do not stand for the letters of
  // WinAnsiEncoding.
  if (!IsSymbolicStandardFont(base))
    WriteText("/Encoding/WinAnsiEncoding");
  WriteLine("");
  EndObject();
  return true;
}

void TRLPDFWriter::WriteTrueTypeFont(int index, const TRLPDFFontMetrics &m) {
  const TRLPDFFontEntry &font = fonts_.at(index - 1);
  // Checked before BeginObject, so a failure leaves no half-written object. Metrics left at their
  // defaults, 0 to -1, are refused here, and the limits keep the index into Widths within its 256
  // entries.
  if (m.FirstChar < 0 || m.LastChar > 255 || m.FirstChar > m.LastChar)
    throw EInvalidOperation("Font \"" + font.Name + "\" defines no character range");
  std::string base = TrueTypeBaseFont(font.Name, font.Style);
  BeginObject(font.Number);
  WriteText("/Type/Font/Subtype");
  WriteLine("/TrueType/Name/F" + std::to_string(index) + "/BaseFont/" + base);
  WriteLine("/FirstChar " + std::to_string(m.FirstChar));
  WriteLine("/LastChar " + std::to_string(m.LastChar));
  WriteLine("/Widths [");
  std::string widths;
  // Widths is indexed by the character code itself, while the PDF array starts at FirstChar. Lines
  // break after 18 widths: with FirstChar 32, the first break comes before code 50.
  for (int c = m.FirstChar; c <= m.LastChar; ++c) {
    if (c > m.FirstChar && (c - m.FirstChar) % 18 == 0)
      widths += "\r\n";
    widths += std::to_string(m.Widths[c]) + " ";
  }
  WriteLine(widths);
  WriteLine("]");
  // Reserved rather than written on the spot, since the font object is still open; the descriptor
  // follows once it is closed.
  int descriptor = ReserveObjectNumber();
  WriteLine("/FontDescriptor " + Ref(descriptor));
  WriteText("/Encoding/WinAnsiEncoding");
  WriteLine("");
  EndObject();

  BeginObject(descriptor);
  WriteLine("/Type/FontDescriptor");
  WriteLine("/FontName/" + base);
  WriteLine("/Flags " + std::to_string(m.Flags));
  WriteLine("/FontBBox [ " + std::to_string(m.BBoxLeft) + " " + std::to_string(m.BBoxBottom) + " " +
            std::to_string(m.BBoxRight) + " " + std::to_string(m.BBoxTop) + " ]");
  WriteLine("/MissingWidth 0");
  WriteLine("/StemV 73");
  WriteLine("/StemH 73");
  WriteLine("/ItalicAngle " + std::to_string(m.ItalicAngle));
  WriteLine("/CapHeight " + std::to_string(m.CapHeight));
  WriteLine("/XHeight " + std::to_string(m.XHeight));
  WriteLine("/Ascent " + std::to_string(m.Ascent));
  // The metrics measure the descent downwards; PDF wants it below the baseline.
  WriteLine("/Descent " + std::to_string(-m.Descent));
  WriteLine("/Leading " + std::to_string(m.Leading));
  WriteLine("/MaxWidth " + std::to_string(m.MaxWidth));
  WriteLine("/AvgWidth " + std::to_string(m.AvgWidth));
  EndObject();
}

// Expects width * height * 3 bytes at rgb and writes them as hexadecimal digits. The length object
// is reserved first, because the dictionary refers to it before the data are counted.
int TRLPDFWriter::WriteBitmapImage(int width, int height, const uint8_t *rgb) {
  int length = ReserveObjectNumber();
  images_.Add(BeginObject(0));
  // The count just after Add is the index. EndDocument numbers the list in the same order, so
  // /Image names in the pages match their objects.
  int index = images_.Count();
  WriteLine("/Type/XObject");
  WriteLine("/Subtype/Image");
  WriteLine("/Width " + std::to_string(width));
  WriteLine("/Height " + std::to_string(height));
  WriteLine("/ColorSpace/DeviceRGB");
  WriteLine("/BitsPerComponent 8");
  WriteLine("/Length " + Ref(length));
  WriteLine("/Filter [/ASCIIHexDecode]");
  int64_t start = BeginStream();
  // 14 pixels make 84 digits, the first count at or past 80: one line each.
  char line[14 * 6 + 2];
  int used = 0;
  // Widened before multiplying, so that the product is not computed in int.
  size_t count = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
  for (size_t i = 0; i < count; ++i) {
    line[used++] = HexDigits[rgb[i] >> 4];
    line[used++] = HexDigits[rgb[i] & 15];
    // Byte 39 brings the line to 80 digits but is the first of its pixel, so the line ends with
    // byte 41, at 84 digits.
    if (used >= 80 && i % 3 == 2) {
      line[used++] = '\r';
      line[used++] = '\n';
      Put(line, used);
      used = 0;
    }
  }
  if (used)
    Put(line, used);
  // Marks the end of the hexadecimal data for the decoder; with no pixels it is the whole data.
  WriteLine(">");
  EndStreamWithLength(length, start);
  return index;
}

// The JPEG file goes in unchanged and the reader decodes it, so width, height and gray must agree
// with what the file itself holds.
int TRLPDFWriter::WriteJPEGImage(int width, int height, bool gray, const std::string &jpegBytes) {
  int length = ReserveObjectNumber();
  images_.Add(BeginObject(0));
  int index = images_.Count();
  WriteLine("/Type/XObject/Subtype/Image");
  WriteLine("/Width " + std::to_string(width));
  WriteLine("/Height " + std::to_string(height));
  WriteLine(gray ? "/ColorSpace/DeviceGray" : "/ColorSpace/DeviceRGB");
  WriteLine("/BitsPerComponent 8");
  WriteLine("/Length " + Ref(length));
  WriteLine("/Filter/DCTDecode");
  int64_t start = BeginStream();
  WriteText(jpegBytes);
  WriteLine("");
  EndStreamWithLength(length, start);
  return index;
}

// Writes what could not be known earlier. The order at the end matters: the cross-reference table
// needs the offsets of the objects before it, and the last Flush sends out what is still below the
// flush size.
void TRLPDFWriter::EndDocument() {
  BeginObject(resources_);
  WriteLine("/ProcSet [ /PDF/Text/ImageB ]");
  WriteLine("/Font <<");
  // The names repeat the indices from RegisterFont, which start at 1, so "/F1" is fonts_[0].
  for (size_t i = 0; i < fonts_.size(); ++i)
    WriteLine("/F" + std::to_string(i + 1) + " " + Ref(fonts_[i].Number));
  WriteLine(">>");
  WriteLine("/XObject <<");
  int image = 0;
  images_.ForEach([&](int n) { WriteLine("/Image" + std::to_string(++image) + " " + Ref(n)); });
  WriteLine(">>");
  EndObject();

  BeginObject(pageTree_);
  WriteLine("/Type/Pages");
  WriteLine("/Count " + std::to_string(pages_.Count()));
  WriteLine("/MediaBox [ 0 0 " + Pt(docWidth_) + " " + Pt(docHeight_) + " ]");
  WriteText("/Kids [ ");
  pages_.ForEach([&](int p) {
    AppendInt(buffer_, p);
    WriteText(" 0 R ");
  });
  WriteLine("]");
  EndObject();

  WriteCrossReference();
  Flush();
}
