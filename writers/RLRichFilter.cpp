// The RTF filter component: the body of every page gathered in memory and
// written after a header with the fonts used so far, objects written in
// reading order with the clip they were drawn in, pictures as 8-bit bitmaps
// inside metafile records, and the header rewritten in front of the bodies
// when a font came into use after it.
#include "writers/RLRichFilter.h"

#include <algorithm>
#include <unistd.h>

#include "pagemodel/RLConsts.h"
#include "pagemodel/RLMetaFile.h"
#include "pagemodel/RLMetaVCL.h"
#include "pagemodel/RLUtils.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/system/Streams.h"
#include "platform/system/Strings.h"
#include "writers/RLTextBuffer.h"

using namespace RLMetaFile;

namespace {

// Bytes gathered before they go to the document. The header goes first, with
// the fonts known then: the later that is, the rarer a font that comes after
// it and costs moving the bodies. Below a power of two, so that the buffer
// need not double for the line that crosses it.
constexpr size_t FlushSize = 1024 * 1024 - 64 * 1024;
// A picture's digits end their line once it is longer than this.
constexpr int HexLineLimit = 128;

// A control word followed by its number.
template <size_t N> void Word(TRLTextBuffer &out, const char (&word)[N], int64_t value) {
  out.Put(word);
  out.PutInt(value);
}

template <size_t N> void Twips(TRLTextBuffer &out, const char (&word)[N], int64_t pixels) {
  Word(out, word, RLRichFilter::PixelsToTwips(pixels));
}

std::string_view PenStyleWord(TRLMetaPenStyle style) {
  switch (style) {
  case MetaPenStyleDash: return "\\dplinedash";
  case MetaPenStyleDot: return "\\dplinedot";
  case MetaPenStyleDashDot: return "\\dplinedado";
  case MetaPenStyleDashDotDot: return "\\dplinedadodo";
  case MetaPenStyleClear: return "\\dplinehollow";
  default: return "\\dplinesolid";
  }
}

std::string_view PatternWord(TRLMetaBrushStyle style) {
  switch (style) {
  case MetaBrushStyleClear: return "\\dpfillpat0";
  case MetaBrushStyleHorizontal: return "\\dpfillpat14";
  case MetaBrushStyleVertical: return "\\dpfillpat15";
  case MetaBrushStyleFDiagonal: return "\\dpfillpat16";
  case MetaBrushStyleBDiagonal: return "\\dpfillpat17";
  case MetaBrushStyleCross: return "\\dpfillpat18";
  case MetaBrushStyleDiagCross: return "\\dpfillpat19";
  default: return "\\dpfillpat1";
  }
}

void FillColour(TRLTextBuffer &out, const TRLMetaColor &c) {
  Word(out, "\\dpfillbgcr", c.Red);
  Word(out, "\\dpfillbgcg", c.Green);
  Word(out, "\\dpfillbgcb", c.Blue);
}

uint64_t ColourKey(const TRLMetaColor &c) { return uint64_t(c.Red) << 16 | c.Green << 8 | c.Blue; }

void Points(TRLTextBuffer &out, const TRLMetaPointArray &points, const TRLMetaRect &bounds) {
  Word(out, "\\dppolycount", static_cast<int64_t>(points.size()));
  for (const TRLMetaPoint &p : points) {
    Twips(out, "\\dpptx", int64_t(p.X) - bounds.Left);
    Twips(out, "\\dppty", int64_t(p.Y) - bounds.Top);
  }
}

// The opening of a drawing object: its shape and its place.
template <size_t N>
void Shape(TRLTextBuffer &out, const char (&shape)[N], int64_t x, int64_t y, int64_t w, int64_t h) {
  using B = TRLTextBuffer;
  // Room for the words and four numbers at once: one such line per border.
  char *p = out.Reserve(64 + N + 4 * B::LongestInt);
  p = B::Write(B::Write(p, "{\\*\\do\\dobxpage\\dobypage"), shape);
  p = B::WriteInt(B::Write(p, "\\dpx"), RLRichFilter::PixelsToTwips(x));
  p = B::WriteInt(B::Write(p, "\\dpy"), RLRichFilter::PixelsToTwips(y));
  p = B::WriteInt(B::Write(p, "\\dpxsize"), RLRichFilter::PixelsToTwips(w));
  p = B::WriteInt(B::Write(p, "\\dpysize"), RLRichFilter::PixelsToTwips(h));
  out.Commit(p);
}

void Little16(std::string &out, uint32_t v) {
  out.push_back(char(v & 0xFF));
  out.push_back(char((v >> 8) & 0xFF));
}

void Little32(std::string &out, uint32_t v) {
  Little16(out, v & 0xFFFF);
  Little16(out, v >> 16);
}

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes)
    s.push_back(char(b));
  return s;
}

} // namespace

int64_t RLRichFilter::PixelsToTwips(int64_t pixels) { return pixels * 15; }

int64_t RLRichFilter::PixelsToPictureUnits(int64_t pixels) {
  return RLMetaFile::Round(static_cast<double>(pixels) * 26.46875);
}

namespace {

// Sorts items by their Place, top then left, keeping the drawing order of
// equal places. A page's tops mostly lie within a range not much wider than
// its object count: then the items are dealt out by top, in one pass, and
// only those sharing a top are sorted by left. Wider ranges are merge-sorted.
template <class T> void SortByPlace(std::vector<T> &items) {
  auto top = [](const T &item) { return item.Place >> 32; };
  auto before = [](const T &a, const T &b) { return a.Place < b.Place; };
  const size_t n = items.size();
  if (n < 2)
    return;
  int64_t low = top(items[0]), high = low;
  for (const T &item : items) {
    low = std::min(low, top(item));
    high = std::max(high, top(item));
  }
  if (uint64_t(high - low) > 4 * n + 1024) {
    std::stable_sort(items.begin(), items.end(), before);
    return;
  }
  // Where each top's items begin, then where the next one goes.
  std::vector<uint32_t> starts(static_cast<size_t>(high - low) + 2, 0);
  for (const T &item : items)
    ++starts[static_cast<size_t>(top(item) - low) + 1];
  for (size_t i = 1; i < starts.size(); ++i)
    starts[i] += starts[i - 1];
  std::vector<T> sorted(n);
  for (const T &item : items)
    sorted[starts[static_cast<size_t>(top(item) - low)]++] = item;
  for (size_t from = 0, to; from < n; from = to) {
    for (to = from + 1; to < n && top(sorted[to]) == top(sorted[from]);)
      ++to;
    if (to - from > 16) {
      std::stable_sort(sorted.begin() + from, sorted.begin() + to, before);
      continue;
    }
    for (size_t i = from + 1; i < to; ++i) {
      T item = sorted[i];
      size_t j = i;
      for (; j > from && before(item, sorted[j - 1]); --j)
        sorted[j] = sorted[j - 1];
      sorted[j] = item;
    }
  }
  items.swap(sorted);
}

} // namespace

// An object to write and the clip rectangle in force where it was drawn.
struct TRLRichFilter::TPlacedObject {
  // Top, then left, as one number to sort by.
  int64_t Place;
  const TRLGraphicObject *Object;
  TRect Clip;
  // The font number of a text.
  int Font;
  uint8_t Kind;
};

const TClassInfo &TRLRichFilter::StaticClass() {
  using T = TRLRichFilter;
  static const TClassInfo info = TClassBuilder<T>("TRLRichFilter")
                                     .String("FileName", &T::FileName)
                                     .String("DisplayName", &T::GetDisplayName, &T::SetDisplayName)
                                     .StoredIf([](const T &f) { return f.DisplayNameStored(); })
                                     .Boolean("ShowProgress", &T::ShowProgress)
                                     .Default(true)
                                     .Build();
  return info;
}

TRLRichFilter::TRLRichFilter(TComponent *owner) : TRLCustomSaveFilter(owner) {
  DefaultExt = ".rtf";
  SetDisplayName(RLConsts::ActiveLocaleStrings.TextRichText);
}

TRLRichFilter::~TRLRichFilter() {
  DropDocument();
  DropBody();
}

void TRLRichFilter::DropDocument() {
  if (!document_)
    return;
  // Removed while the lock is still held, so nobody opens the broken file.
  if (direct_)
    ::unlink(document_->FileName().c_str());
  document_.reset();
  direct_ = false;
}

void TRLRichFilter::DropBody() {
  buffer_.Clear();
  pictureDigits_ = {};
  if (bodyFileName_.empty())
    return;
  body_.reset();
  ::unlink(bodyFileName_.c_str());
  RLUtils::UnregisterTempFile(bodyFileName_);
  bodyFileName_.clear();
}

void TRLRichFilter::WriteLn(std::string_view text) {
  buffer_.Put(text);
  buffer_.Put("\r\n");
  if (buffer_.Size() >= FlushSize)
    FlushBody();
}

namespace {
const char HexDigits[] = "0123456789ABCDEF";
}

void TRLRichFilter::EndShape(const TRLMetaPen *pen, const TRLMetaBrush *brush) {
  uint64_t penKey =
      pen ? uint64_t(pen->Style) << 56 | ColourKey(pen->Color) << 32 | uint32_t(pen->Width) : 0;
  uint64_t brushKey = brush ? uint64_t(brush->Style) << 24 | ColourKey(brush->Color) : 0;
  TShapeEnd &end = shapeEnd_;
  if (!end.Made || end.HasPen != (pen != nullptr) || end.HasBrush != (brush != nullptr) ||
      end.Pen != penKey || end.Brush != brushKey) {
    TRLTextBuffer words;
    if (pen) {
      words.Put(PenStyleWord(pen->Style));
      Word(words, "\\dplinecor", pen->Color.Red);
      Word(words, "\\dplinecog", pen->Color.Green);
      Word(words, "\\dplinecob", pen->Color.Blue);
      Twips(words, "\\dplinew", pen->Width);
    }
    if (brush) {
      words.Put(PatternWord(brush->Style));
      FillColour(words, brush->Color);
    }
    words.Put("}\r\n");
    end.Words.assign(words.View());
    end.Made = true;
    end.HasPen = pen != nullptr;
    end.HasBrush = brush != nullptr;
    end.Pen = penKey;
    end.Brush = brushKey;
  }
  buffer_.Put(end.Words);
  if (buffer_.Size() >= FlushSize)
    FlushBody();
}

void TRLRichFilter::WriteHex(TRLTextBuffer &out, const uint8_t *bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    out.Put(HexDigits[bytes[i] >> 4]);
    out.Put(HexDigits[bytes[i] & 15]);
  }
  hexLine_ += static_cast<int>(count * 2);
  if (hexLine_ > HexLineLimit) {
    out.Put("\r\n");
    hexLine_ = 0;
  }
}

void TRLRichFilter::WriteHexEach(TRLTextBuffer &out, const uint8_t *bytes, size_t count) {
  // The same as a WriteHex of every byte, without a call per byte.
  for (size_t i = 0; i < count; ++i) {
    out.Put(HexDigits[bytes[i] >> 4]);
    out.Put(HexDigits[bytes[i] & 15]);
    hexLine_ += 2;
    if (hexLine_ > HexLineLimit) {
      out.Put("\r\n");
      hexLine_ = 0;
    }
  }
}

void TRLRichFilter::FlushBody() {
  if (!body_ || buffer_.Empty())
    return;
  if (!document_)
    OpenDocument();
  TFileStream &to = direct_ ? *document_ : *body_;
  to.WriteBuffer(buffer_.Data(), static_cast<int64_t>(buffer_.Size()));
  buffer_.Clear();
}

void TRLRichFilter::OpenDocument() {
  document_ = std::make_unique<TFileStream>(FileName, fmCreate);
  // Only a regular file is ours to rewrite and to remove.
  direct_ = document_->IsRegularFile();
  if (direct_) {
    headFonts_ = fontNames_.size();
    headSize_ = WriteHead(*document_);
  }
}

int TRLRichFilter::FontNumber(const std::string &name) {
  for (size_t i = 0; i < fontNames_.size(); ++i)
    if (AnsiSameText(fontNames_[i], name))
      return static_cast<int>(i);
  fontNames_.push_back(name);
  return static_cast<int>(fontNames_.size() - 1);
}

void TRLRichFilter::InternalBeginDoc() {
  pageNumber_ = 1;
  offsetX_ = 0;
  offsetY_ = 0;
  TRLGraphicStorage *pages = Pages();
  paperWidthPixels_ = pages ? pages->OrientedWidth() : 0;
  paperHeightPixels_ = pages ? pages->OrientedHeight() : 0;
  fontNames_.clear();
  failed_ = false;
  DropDocument();
  DropBody();
  // Kept open from its exclusive creation on, so nothing takes its place.
  body_ = RLUtils::CreateTempFile();
  bodyFileName_ = body_->FileName();
  RLUtils::RegisterTempFile(bodyFileName_);
}

void TRLRichFilter::InternalNewPage() {
  if (!body_)
    return;
  WriteLn("\\par\\page\\pard\\plain\\par");
  ++pageNumber_;
}

void TRLRichFilter::InternalDrawPage(TRLGraphicSurface *page) {
  if (!body_ || failed_ || !page)
    return;
  try {
    // Bands reach the page inside set-clip and reset-clip pairs: each object
    // keeps the clip of its place in drawing order, which the sort below
    // would otherwise part it from.
    std::vector<TPlacedObject> objects;
    objects.reserve(static_cast<size_t>(page->ObjectCount()));
    TRect clip{0, 0, page->Width, page->Height};
    std::vector<TRect> clips;
    // Font numbers by the page's own face index, looked up once a page.
    std::vector<int> fontOfFace;
    for (int i = 0; i < page->ObjectCount(); ++i) {
      const TRLGraphicObject *object = page->Objects(i);
      const uint8_t kind = object->Kind();
      if (kind == TRLSetClipRectObject::KindCode) {
        clips.push_back(clip);
        clip = IntersectRect(clip, RLMetaVCL::MetaRectToRect(object->BoundsRect));
        continue;
      }
      if (kind == TRLResetClipRectObject::KindCode) {
        if (!clips.empty()) {
          clip = clips.back();
          clips.pop_back();
        }
        continue;
      }
      int font = -1;
      if (kind == TRLTextObject::KindCode) {
        auto *text = static_cast<const TRLTextObject *>(object);
        size_t face = static_cast<size_t>(std::max(0, text->Font.NameIndex()));
        if (face >= fontOfFace.size())
          fontOfFace.resize(face + 1, -1);
        if (fontOfFace[face] < 0)
          fontOfFace[face] = FontNumber(text->Font.Name());
        font = fontOfFace[face];
      }
      const TRLMetaRect &r = object->BoundsRect;
      int64_t place = int64_t(r.Top) * (int64_t(1) << 32) + (int64_t(r.Left) - INT32_MIN);
      objects.push_back({place, object, clip, font, kind});
    }
    SortByPlace(objects);
    for (const TPlacedObject &placed : objects)
      WriteObject(placed);
  } catch (...) {
    failed_ = true;
    throw;
  }
}

void TRLRichFilter::WriteObject(const TPlacedObject &placed) {
  const TRLGraphicObject &object = *placed.Object;
  const TRLMetaRect &b = object.BoundsRect;
  int64_t x = int64_t(b.Left) - offsetX_, y = int64_t(b.Top) - offsetY_;
  int64_t w = int64_t(b.Right) - b.Left, h = int64_t(b.Bottom) - b.Top;
  // Straight into the buffer: a report writes one such line per border.
  TRLTextBuffer &line = buffer_;
  switch (placed.Kind) {
  case TRLPixelObject::KindCode:
    Shape(line, "\\dprect", x, y, w, h);
    line.Put("\\dplinehollow\\dpfillpat1");
    FillColour(line, static_cast<const TRLPixelObject &>(object).Color);
    WriteLn("}");
    return;
  case TRLLineObject::KindCode: {
    auto &o = static_cast<const TRLLineObject &>(object);
    // From the start point, so a line running left or up has a negative size.
    Shape(line, "\\dpline", int64_t(o.FromPoint.X) - offsetX_, int64_t(o.FromPoint.Y) - offsetY_,
          int64_t(o.ToPoint.X) - o.FromPoint.X, int64_t(o.ToPoint.Y) - o.FromPoint.Y);
    EndShape(&o.Pen, nullptr);
    return;
  }
  case TRLRectangleObject::KindCode: {
    auto &o = static_cast<const TRLRectangleObject &>(object);
    Shape(line, "\\dprect", x, y, w, h);
    EndShape(&o.Pen, &o.Brush);
    return;
  }
  case TRLTextObject::KindCode:
    WriteText(static_cast<const TRLTextObject &>(object), placed.Clip, placed.Font);
    return;
  case TRLFillRectObject::KindCode:
    Shape(line, "\\dprect", x, y, w, h);
    line.Put("\\dplinehollow\\dplinew0");
    EndShape(nullptr, &static_cast<const TRLFillRectObject &>(object).Brush);
    return;
  case TRLEllipseObject::KindCode: {
    auto &o = static_cast<const TRLEllipseObject &>(object);
    Shape(line, "\\dpellipse", x, y, w, h);
    EndShape(&o.Pen, &o.Brush);
    return;
  }
  case TRLPolygonObject::KindCode: {
    auto &o = static_cast<const TRLPolygonObject &>(object);
    Shape(line, "\\dppolygon", x, y, w, h);
    Points(line, o.Points, b);
    EndShape(&o.Pen, &o.Brush);
    return;
  }
  case TRLPolylineObject::KindCode: {
    auto &o = static_cast<const TRLPolylineObject &>(object);
    Shape(line, "\\dppolyline", x, y, w, h);
    Points(line, o.Points, b);
    EndShape(&o.Pen, nullptr);
    return;
  }
  case TRLImageObject::KindCode:
    WritePicture(static_cast<const TRLImageObject &>(object), placed.Clip);
    return;
  default: return;
  }
}

void TRLRichFilter::WriteText(const TRLTextObject &text, const TRect &clip, int font) {
  TRect r = IntersectRect(RLMetaVCL::MetaRectToRect(text.BoundsRect), clip);
  // Nothing of it shows: a frame for it would stand in the page's corner.
  if (r.IsEmpty())
    return;
  int w = r.Width();
  // Extended precision, so that whole multiples of 20 come out as the
  // system has always written them.
  int extra = static_cast<int>(static_cast<long double>(w) * 1.05L) - w + 1;
  std::string_view indent, align;
  switch (text.Alignment) {
  case MetaTextAlignmentLeft:
    r.Right += extra;
    indent = "\\rin-1000";
    align = "\\ql";
    break;
  case MetaTextAlignmentRight:
    r.Left -= extra;
    indent = "\\lin-1000";
    align = "\\qr";
    break;
  case MetaTextAlignmentCenter:
    r.Left -= extra / 2;
    r.Right += extra - extra / 2;
    indent = "\\rin-1000\\lin-1000";
    align = "\\qc";
    break;
  case MetaTextAlignmentJustify:
    r.Right += extra;
    align = "\\qj";
    break;
  default: break;
  }
  using B = TRLTextBuffer;
  using RLRichFilter::PixelsToTwips;
  // Room for everything before the text at once.
  char *p = buffer_.Reserve(128 + indent.size() + align.size() + 7 * B::LongestInt);
  p = B::WriteInt(B::Write(p, "\\pard\\plain\\absw"), PixelsToTwips(r.Width()));
  p = B::WriteInt(B::Write(p, "\\absh-"), PixelsToTwips(r.Height()));
  p = B::Write(p, indent);
  p = B::WriteInt(B::Write(p, "\\pvpg\\posy"), PixelsToTwips(int64_t(r.Top) - offsetY_));
  p = B::WriteInt(B::Write(p, "\\phpg\\posx"), PixelsToTwips(int64_t(r.Left) - offsetX_));
  p = B::WriteInt(B::Write(p, "{\\*\\flyanchor2\\flypage"), pageNumber_);
  p = B::Write(B::Write(p, "}"), align);
  p = B::WriteInt(B::Write(p, "{\\f"), font);
  p = B::WriteInt(B::Write(p, "\\fs"), int64_t(text.Font.Size) * 2);
  TRLMetaFontStyles style = text.Font.Style;
  if (style & MetaFontStyleBold)
    p = B::Write(p, "\\b");
  if (style & MetaFontStyleItalic)
    p = B::Write(p, "\\i");
  if (style & MetaFontStyleUnderline)
    p = B::Write(p, "\\ul");
  if (style & MetaFontStyleStrikeOut)
    p = B::Write(p, "\\strike");
  buffer_.Commit(B::Write(p, " "));
  TRLTextBuffer &line = buffer_;
  const std::string shown = text.DisplayText();
  const char *from = shown.data(), *end = from + shown.size();
  for (const char *c = from; c != end; ++c)
    if (*c == '\\' || *c == '{' || *c == '}') {
      line.Put(from, static_cast<size_t>(c - from));
      line.Put('\\');
      from = c;
    }
  line.Put(from, static_cast<size_t>(end - from));
  if (style & MetaFontStyleStrikeOut)
    line.Put("\\strike0");
  if (style & MetaFontStyleUnderline)
    line.Put("\\ul0");
  if (style & MetaFontStyleItalic)
    line.Put("\\i0");
  if (style & MetaFontStyleBold)
    line.Put("\\b0");
  if (text.Alignment == MetaTextAlignmentJustify)
    line.Put("\\line");
  WriteLn("}\\par\\pard");
}

void TRLRichFilter::WritePicture(const TRLImageObject &image, const TRect &clip) {
  TRect bounds = RLMetaVCL::MetaRectToRect(image.BoundsRect);
  TRect visible = IntersectRect(bounds, clip);
  if (visible.IsEmpty())
    return;
  // Exactly the visible pixels, which then stand where they lie on the page.
  TRect part{visible.Left - bounds.Left, visible.Top - bounds.Top, visible.Right - bounds.Left,
             visible.Bottom - bounds.Top};
  TPictureDigits &cached = pictureDigits_;
  if (!cached.Made || cached.Width != bounds.Width() || cached.Height != bounds.Height() ||
      cached.Part != part || cached.Data != image.Data) {
    cached.Made = false;
    TRLTextBuffer digits;
    MakePictureDigits(digits, image.Data, bounds.Width(), bounds.Height(), part);
    cached.Data = image.Data;
    cached.Width = bounds.Width();
    cached.Height = bounds.Height();
    cached.Part = part;
    cached.Digits.assign(digits.View());
    cached.Made = true;
  }

  TRLTextBuffer &line = buffer_;
  line.Put("\\pard\\plain");
  Twips(line, "\\absw", visible.Width());
  Twips(line, "\\absh-", visible.Height());
  Twips(line, "\\pvpg\\posy", int64_t(visible.Top) - offsetY_);
  Twips(line, "\\phpg\\posx", int64_t(visible.Left) - offsetX_);
  Word(line, "{\\*\\flyanchor2\\flypage", pageNumber_);
  line.Put("}{\\pict\\wmetafile8");
  Word(line, "\\picw", RLRichFilter::PixelsToPictureUnits(visible.Width()));
  Word(line, "\\pich", RLRichFilter::PixelsToPictureUnits(visible.Height()));
  WriteLn("\\picbmp\\picbpp8");
  line.Put(cached.Digits);
  WriteLn("");
  WriteLn("}\\par\\pard");
}

void TRLRichFilter::MakePictureDigits(TRLTextBuffer &out, const std::string &data, int width,
                                      int height, const TRect &part) {
  std::unique_ptr<TGraphic> graphic = RLMetaVCL::ImageDataToGraphic(data);
  // A new bitmap is white, the page's own colour, where no picture is drawn.
  TRLBitmap bitmap(width, height);
  if (graphic)
    bitmap.Canvas().StretchDraw(TRect{0, 0, width, height}, *graphic);
  graphic.reset();
  const TRLBitmap &pixels = bitmap;
  ImageCodecs::TIndexedImage reduced = ImageCodecs::ReduceTo8Bits(
      part.Width(), part.Height(), pixels.ScanLine(part.Top) + part.Left, bitmap.Width());
  TMemoryStream bmp;
  ImageCodecs::WriteBmp8(bmp, reduced);
  reduced = {};
  std::span<const uint8_t> file = bmp.Bytes();
  const uint32_t s = static_cast<uint32_t>(file.size());
  const uint32_t h = static_cast<uint32_t>(part.Height()), w = static_cast<uint32_t>(part.Width());

  auto hex = [&](const std::string &bytes) {
    WriteHex(out, reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
  };
  std::string chunk = Bytes({0x01, 0x00, 0x09, 0x00, 0x00, 0x03});
  Little32(chunk, s / 2 + 43);
  Little16(chunk, 0);
  hexLine_ = 0;
  hex(chunk);
  chunk.clear();
  Little32(chunk, s / 2 + 7);
  Little16(chunk, 0);
  chunk += Bytes({0x05, 0x00, 0x00, 0x00, 0x0B, 0x02, 0x00, 0x00, 0x00, 0x00});
  chunk += Bytes({0x05, 0x00, 0x00, 0x00, 0x0C, 0x02});
  hex(chunk);
  std::string heightBytes, widthBytes;
  Little16(heightBytes, h);
  Little16(widthBytes, w);
  hex(heightBytes);
  hex(widthBytes);
  hex(Bytes({0x05, 0x00, 0x00, 0x00, 0x09, 0x02, 0x00, 0x00, 0x00, 0x00, // text colour
             0x05, 0x00, 0x00, 0x00, 0x01, 0x02, 0xFF, 0xFF, 0xFF, 0x00, // background
             0x04, 0x00, 0x00, 0x00, 0x07, 0x01, 0x03, 0x00}));          // stretch mode
  chunk.clear();
  Little32(chunk, s / 2 + 7);
  hex(chunk);
  hex(Bytes({0x43, 0x0F, 0x20, 0x00, 0xCC, 0x00, 0x00, 0x00}));
  std::string origin = widthBytes + Bytes({0, 0, 0, 0});
  hex(heightBytes);
  hex(origin);
  hex(heightBytes);
  hex(origin);
  // The device-independent bitmap: the file after its 14-byte file header.
  WriteHexEach(out, file.data() + 14, file.size() - 14);
  hex(Bytes({0x03, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

int64_t TRLRichFilter::WriteHead(TFileStream &out) {
  TRLTextBuffer head;
  head.Put("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1046\r\n{\\fonttbl{\r\n");
  for (size_t i = 0; i < fontNames_.size(); ++i) {
    Word(head, "\\f", static_cast<int64_t>(i));
    head.Put("\\fnil\\fcharset0 ");
    head.Put(fontNames_[i]);
    head.Put(";\r\n");
  }
  head.Put("}}\r\n");
  Twips(head, "\\paperw", paperWidthPixels_);
  head.Put("\r\n");
  Twips(head, "\\paperh", paperHeightPixels_);
  head.Put("\r\n");
  TRLGraphicStorage *pages = Pages();
  if (pages && pages->Orientation() == MetaOrientationLandscape)
    head.Put("\\landscape\r\n");
  head.Put("\\viewkind1\r\n\\margl0\\margt0\\margr0\\margb0\r\n");
  out.WriteBuffer(head.Data(), static_cast<int64_t>(head.Size()));
  return static_cast<int64_t>(head.Size());
}

void TRLRichFilter::MoveBodyBehindHead() {
  int64_t size = document_->Size() - headSize_;
  body_->CopyRange(*document_, headSize_, size);
  // The header only grows, so the bodies copied back cover all that was there.
  document_->Seek(0, soBeginning);
  headFonts_ = fontNames_.size();
  headSize_ = WriteHead(*document_);
  document_->CopyRange(*body_, 0, size);
}

void TRLRichFilter::InternalEndDoc() {
  if (!body_)
    return;
  // A run whose page failed leaves no document.
  if (failed_ || DocumentFailed()) {
    DropDocument();
    DropBody();
    return;
  }
  try {
    FlushBody();
    if (!document_)
      OpenDocument();
    if (!direct_) {
      WriteHead(*document_);
      document_->CopyRange(*body_, 0, body_->Size());
    } else if (fontNames_.size() != headFonts_) {
      MoveBodyBehindHead();
    }
    static const char tail[] = "\\par}\r\n";
    document_->WriteBuffer(tail, sizeof tail - 1);
    // What the system could not finish writing shows when the file closes.
    document_->Close();
  } catch (...) {
    DropDocument();
    DropBody();
    throw;
  }
  document_.reset();
  direct_ = false;
  DropBody();
}
