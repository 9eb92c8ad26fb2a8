// The HTML writer: pages go as they come into a work file between page
// markers; the end of the document copies that into the HTML file or files
// with the head (which lists the font classes of the whole document), the page
// breaks or navigation bars and the tail.
#include "writers/RLHTMLFilter.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "pagemodel/RLConsts.h"
#include "pagemodel/RLMetaVCL.h"
#include "pagemodel/RLUtils.h"
#include "platform/graphics/Graphics.h"
#include "platform/system/Files.h"
#include "platform/system/Streams.h"
#include "platform/system/Strings.h"

namespace {

// Turns drawn pages into absolutely positioned HTML elements and saves images as picture files
// beside the pages. InternalBeginDoc opens a temporary work file, InternalDrawPage and
// InternalNewPage add elements and page markers to it, and fontClasses_ grows as texts are
// written. The page count and the fonts are complete only at InternalEndDoc, which then has
// ConvertWorkFile copy the marked ranges into the output: one file for dsCSS2, one per page for
// dsOldStyle. After a failure the end deletes the files and pictures of the run instead.
constexpr char CRLF[] = "\r\n";
const char *const PageBegin = "<HTMLFilter.Page>";
const char *const PageEnd = "</HTMLFilter.Page>";
constexpr size_t FlushSize = 1 << 18;

// The named entities of 160 to 255, in code order.
const char *const Latin1Entities[96] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",
    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn",
    "sup2",   "sup3",   "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",
    "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde",
    "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave",
    "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde",
    "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",
    "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",
    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

// Numbers and texts go straight into the output: a page holds many thousand
// elements, and temporary strings for each of their parts would cost more
// than the writing.
void AppendPx(TRLTextBuffer &out, int64_t v) {
  out.PutInt(v);
  out.Put("px");
}

// left, top, width and height of a rectangle, as the templates open.
void AppendBox(TRLTextBuffer &out, const TRLMetaRect &r) {
  out.Put("position:absolute;left:");
  AppendPx(out, r.Left);
  out.Put(";top:");
  AppendPx(out, r.Top);
  out.Put(";width:");
  // Widened to 64 bits before subtracting, since two edges can lie further apart than their own
  // type can hold.
  AppendPx(out, int64_t{r.Right} - r.Left);
  out.Put(";height:");
  AppendPx(out, int64_t{r.Bottom} - r.Top);
  out.Put(';');
}

// Red, green and blue as the six digits of an HTML colour.
void HexDigits(const TRLMetaColor &c, char (&digits)[6]) {
  RLUtils::ByteToHex(c.Red, digits);
  RLUtils::ByteToHex(c.Green, digits + 2);
  RLUtils::ByteToHex(c.Blue, digits + 4);
}

void AppendHex(TRLTextBuffer &out, const TRLMetaColor &c) {
  char digits[6];
  HexDigits(c, digits);
  out.Put(digits, sizeof digits);
}

void AppendEscaped(TRLTextBuffer &out, std::string_view text) {
  for (char ch : text) {
    // char may be signed; without the cast, high bytes could be negative and miss the last test.
    // Byte 233 gives index 233 - 160 = 73, the eacute entity. Bytes 128 to 159 pass as they are.
    auto c = static_cast<unsigned char>(ch);
    if (c == '&')
      out.Put("&amp;");
    else if (c == '>')
      out.Put("&gt;");
    else if (c == '<')
      out.Put("&lt;");
    else if (c >= 160) {
      out.Put('&');
      out.Put(std::string_view(Latin1Entities[c - 160]));
      out.Put(';');
    } else
      out.Put(ch);
  }
}

// Page text for the work file, where a line feed of its own becomes the
// document's line break, CR LF, as every line of the work file ends.
void AppendPageText(TRLTextBuffer &out, std::string_view text, bool escape) {
  if (text.find('\n') == std::string_view::npos) {
    if (escape)
      AppendEscaped(out, text);
    else
      out.Put(text);
    return;
  }
  // Escaped into a buffer of its own, so line breaks can be checked in a second pass. A line feed
  // gets a carriage return only where none stands before it: a LF b becomes a CR LF b, and an
  // existing CR LF stays.
  TRLTextBuffer escaped;
  if (escape)
    AppendEscaped(escaped, text);
  else
    escaped.Put(text);
  for (char ch : escaped.View()) {
    if (ch == '\n' && (out.Empty() || out.Back() != '\r'))
      out.Put('\r');
    out.Put(ch);
  }
}

// Writes the part of rect inside clip as a CSS clip, in the order top, right, bottom, left,
// measured from x and y, the corner of the element. Rect 10,10,110,30 and clip 0,0,60,100 meet in
// 10,10,60,30; from corner 10,10 that is 0px 50px 20px 0px. When rect lies wholly inside, nothing
// is written.
void AppendClipText(TRLTextBuffer &out, const TRLMetaRect &rect, const TRLMetaRect &clip, int32_t x,
                    int32_t y) {
  TRLMetaRect a{std::max(rect.Left, clip.Left), std::max(rect.Top, clip.Top),
                std::min(rect.Right, clip.Right), std::min(rect.Bottom, clip.Bottom)};
  if (a == rect)
    return;
  // Nothing of the object is inside: it stays in the document and shows nothing.
  if (a.Left >= a.Right || a.Top >= a.Bottom) {
    out.Put("clip:rect(0px 0px 0px 0px)");
    return;
  }
  out.Put("clip:rect(");
  AppendPx(out, int64_t{a.Top} - y);
  out.Put(' ');
  AppendPx(out, int64_t{a.Right} - x);
  out.Put(' ');
  AppendPx(out, int64_t{a.Bottom} - y);
  out.Put(' ');
  AppendPx(out, int64_t{a.Left} - x);
  out.Put(')');
}

std::string Px(int32_t v) { return std::to_string(v) + "px"; }

} // namespace

// ---------------------------------------------------------------- unit routines

const TEnumInfo &RLHTMLFilter::DocumentStyleInfo() {
  static const TEnumInfo info("TRLHTMLDocumentStyle", {"dsCSS2", "dsOldStyle"});
  return info;
}

std::string RLHTMLFilter::Escape(const std::string &text) {
  TRLTextBuffer out;
  AppendEscaped(out, text);
  return out.Str();
}

std::string RLHTMLFilter::ClipText(const TRLMetaRect &rect, const TRLMetaRect &clip, int32_t x,
                                   int32_t y) {
  TRLTextBuffer out;
  AppendClipText(out, rect, clip, x, y);
  return out.Str();
}

std::string RLHTMLFilter::HexColor(const TRLMetaColor &color) {
  TRLTextBuffer out;
  AppendHex(out, color);
  return out.Str();
}

// ---------------------------------------------------------------- text file

TRLHTMLTextFile::TRLHTMLTextFile(std::unique_ptr<TFileStream> file) : file_(std::move(file)) {}

// Nothing is flushed here: text still in the buffer is lost unless Flush or Close ran, which suits
// a work file that is dropped.
TRLHTMLTextFile::~TRLHTMLTextFile() = default;

void TRLHTMLTextFile::WriteLn(std::string_view text) {
  buffer_.Put(text);
  EndLine();
}

// The buffer size is checked here, so code that fills Buffer() directly ends its line through this
// method to keep the buffer bounded.
void TRLHTMLTextFile::EndLine() {
  buffer_.Put(CRLF);
  if (buffer_.Size() >= FlushSize)
    Flush();
}

void TRLHTMLTextFile::Flush() {
  if (buffer_.Empty())
    return;
  file_->WriteBuffer(buffer_.Data(), static_cast<int64_t>(buffer_.Size()));
  flushed_ += static_cast<int64_t>(buffer_.Size());
  buffer_.Clear();
}

void TRLHTMLTextFile::Close() {
  Flush();
  file_->Close();
}

const std::string &TRLHTMLTextFile::FileName() const { return file_->FileName(); }

// ---------------------------------------------------------------- filter

namespace {

// The graphic is no object report code holds: it arrives as nil.
const TEventTypeInfo &SaveGraphicEventType() {
  static const TEventTypeInfo info{
      "TRLHTMLSaveGraphicEvent",
      {EventParam<TObject *>("Sender"), EventParam<TGraphic *>("AGraphic"),
       EventParam<std::string>("FileName", true), EventParam<bool>("Saved", true)}};
  return info;
}

} // namespace

const TClassInfo &TRLHTMLFilter::StaticClass() {
  using T = TRLHTMLFilter;
  static const TClassInfo info =
      TClassBuilder<T>("TRLHTMLFilter")
          .Enum("DocumentStyle", RLHTMLFilter::DocumentStyleInfo(), &T::DocumentStyle)
          .NoDefault()
          .String("FileName", &T::FileName)
          .String("DisplayName", &T::GetDisplayName, &T::SetDisplayName)
          .StoredIf([](const T &f) { return f.DisplayNameStored(); })
          .Event("OnSaveGraphic", SaveGraphicEventType(), &T::OnSaveGraphic)
          .Build();
  return info;
}

TRLHTMLFilter::TRLHTMLFilter(TComponent *owner) : TRLCustomSaveFilter(owner) {
  DefaultExt = ".htm";
  SetDisplayName(RLConsts::ActiveLocaleStrings.TextWebPage);
}

// Freed in the middle of a document, the filter drops the work file and writes no output.
TRLHTMLFilter::~TRLHTMLFilter() {
  if (work_)
    DropWorkFile();
}

// With FileName out.htm, page 0 is out.htm itself and page 2 is out2.htm; the number goes before
// the extension.
std::string TRLHTMLFilter::PageFileName(int n) const {
  if (n == 0)
    return FileName;
  std::string ext = ExtractFileExt(FileName);
  return FileName.substr(0, FileName.size() - ext.size()) + std::to_string(n) + ext;
}

// Returns the class number of a font, adding the font when it is new. The key joins name, size and
// colour, as in Arial|10|000000; bold and the other styles are tags in WriteText and stay out of
// it. The index is keyed in lower case, so ARIAL|10|000000 gets the same number, while the first
// spelling goes into the style sheet.
int TRLHTMLFilter::FontClass(const TRLMetaFont &font) {
  std::string key = font.Name();
  key += '|';
  key += std::to_string(font.Size);
  key += '|';
  char digits[6];
  HexDigits(font.Color, digits);
  key.append(digits, sizeof digits);
  // Texts in a row mostly share their font.
  if (lastClass_ >= 0 && key == fontClasses_[lastClass_])
    return lastClass_;
  auto [at, added] =
      fontClassIndex_.try_emplace(AnsiLowerCase(key), static_cast<int>(fontClasses_.size()));
  if (added)
    fontClasses_.push_back(std::move(key));
  lastClass_ = at->second;
  return at->second;
}

// While pages are drawn, FileName report.htm and picture 3 give report-img3.bmp.
std::string TRLHTMLFilter::PictureName(int n, const std::string &ext) const {
  std::string page = PageFileName(pageIndex_);
  return page.substr(0, page.size() - ExtractFileExt(page).size()) + "-img" + std::to_string(n) +
         "." + ext;
}

// Names the picture and saves it; false means that no element should refer to it. A handler in
// OnSaveGraphic takes over the saving and can change the name. Without one, only bitmaps and icons
// are saved.
bool TRLHTMLFilter::SaveGraphic(TGraphic *graphic, std::string &name) {
  std::string ext;
  if (dynamic_cast<TBitmap *>(graphic))
    ext = "bmp";
  else if (dynamic_cast<TIcon *>(graphic))
    ext = "ico";
  ++imageCount_;
  name = PictureName(imageCount_, ext);
  // One entry per counted picture, so entry i belongs to picture i + 1. It stays 0 for a picture
  // left to the handler, which a failed run then leaves alone.
  savedPictures_.push_back(0);
  if (OnSaveGraphic) {
    bool saved = true;
    OnSaveGraphic(this, graphic, name, saved);
    return saved;
  }
  if (ext.empty())
    return false;
  // Marked once it is ours, so a failed run takes a half-written picture with
  // it and never a file that another writer holds.
  TFileStream file(name, fmCreate);
  if (file.IsRegularFile())
    savedPictures_.back() = ext[0];
  graphic->SaveToStream(file);
  file.Close();
  return true;
}

void TRLHTMLFilter::InternalBeginDoc() {
  TRLGraphicStorage *pages = Pages();
  width_ = pages ? pages->OrientedWidth() : 0;
  height_ = pages ? pages->OrientedHeight() : 0;
  // pageCount_ counts finished pages: InternalNewPage adds the one it closes and InternalEndDoc
  // the last.
  pageCount_ = pageIndex_ = imageCount_ = 0;
  failed_ = false;
  // Emptied before anything is written, so a failure in this run does not delete the files of the
  // previous one.
  writtenFiles_.clear();
  savedPictures_.clear();
  if (work_)
    DropWorkFile();
  // Reserved and kept open, so nothing can take the name before it is written.
  std::unique_ptr<TFileStream> file = RLUtils::CreateTempFile();
  workFileName_ = file->FileName();
  RLUtils::RegisterTempFile(workFileName_);
  work_ = std::make_unique<TRLHTMLTextFile>(std::move(file));
  markers_.clear();
  // FilterPages does not end a document whose start failed, so the work file has to be dropped
  // here.
  try {
    work_->WriteLn();
    WriteMarker(true);
  } catch (...) {
    DropWorkFile();
    throw;
  }
}

void TRLHTMLFilter::InternalNewPage() {
  // After a failure the rest of the run writes nothing, and failed_ later tells InternalEndDoc to
  // remove the output.
  if (!work_ || failed_)
    return;
  try {
    work_->WriteLn();
    WriteMarker(false);
    work_->WriteLn();
    WriteMarker(true);
    ++pageCount_;
  } catch (...) {
    failed_ = true;
    throw;
  }
}

void TRLHTMLFilter::InternalDrawPage(TRLGraphicSurface *page) {
  if (!work_ || failed_ || !page)
    return;
  try {
    work_->WriteLn("<div style=\"position:relative;width:" + Px(width_) + ";height:" + Px(height_) +
                   ";background-color:#FFFFFF;\">");
    // Each page starts with the whole page as its clip, whatever the page before left set.
    clip_ = {0, 0, width_, height_};
    const int count = page->ObjectCount();
    for (int i = 0; i < count; ++i)
      if (TRLGraphicObject *object = page->Objects(i))
        WriteObject(*object);
    work_->WriteLn("</div>");
  } catch (...) {
    failed_ = true;
    throw;
  }
}

void TRLHTMLFilter::WriteObject(TRLGraphicObject &object) {
  const TRLMetaRect &r = object.BoundsRect;
  TRLTextBuffer &out = work_->Buffer();
  // Lines, rectangles and pixels are rules in the colour that stands for them.
  auto rule = [&](const TRLMetaRect &box, const TRLMetaColor &color) {
    out.Put("<hr style=\"");
    AppendBox(out, box);
    AppendClipText(out, r, clip_, r.Left, r.Top);
    out.Put(";color:#");
    AppendHex(out, color);
    out.Put(";\">");
    work_->EndLine();
  };
  switch (object.Kind()) {
  case TRLPixelObject::KindCode:
    rule({r.Left, r.Top, r.Left + 1, r.Top + 1}, static_cast<TRLPixelObject &>(object).Color);
    break;
  case TRLLineObject::KindCode: rule(r, static_cast<TRLLineObject &>(object).Pen.Color); break;
  case TRLRectangleObject::KindCode:
    rule(r, static_cast<TRLRectangleObject &>(object).Brush.Color);
    break;
  case TRLFillRectObject::KindCode: {
    const TRLMetaBrush &brush = static_cast<TRLFillRectObject &>(object).Brush;
    if (brush.Style == RLMetaFile::MetaBrushStyleClear)
      break;
    out.Put("<div style=\"");
    AppendBox(out, r);
    AppendClipText(out, r, clip_, r.Left, r.Top);
    out.Put(";background-color:#");
    AppendHex(out, brush.Color);
    out.Put("\"></div>");
    work_->EndLine();
    break;
  }
  case TRLTextObject::KindCode: WriteText(static_cast<TRLTextObject &>(object)); break;
  case TRLImageObject::KindCode: WriteImage(static_cast<TRLImageObject &>(object)); break;
  // Replaces the clip in force without intersecting the two; a reset goes back to the whole page,
  // not to an earlier clip.
  case TRLSetClipRectObject::KindCode: clip_ = r; break;
  case TRLResetClipRectObject::KindCode: clip_ = {0, 0, width_, height_}; break;
  default: break; // ellipses, polygons and polylines have no element
  }
}

void TRLHTMLFilter::WriteText(const TRLTextObject &text) {
  using namespace RLMetaFile;
  const TRLMetaRect &r = text.BoundsRect;
  const TRLMetaFont &font = text.Font;
  std::string shown = text.DisplayText();
  TRLTextBuffer &out = work_->Buffer();
  // The background is written first, so the text element that follows lies on top of it.
  if (text.Brush.Style != MetaBrushStyleClear) {
    out.Put("<div style=\"");
    AppendBox(out, r);
    AppendClipText(out, r, clip_, r.Left, r.Top);
    out.Put(";background-color:#");
    AppendHex(out, text.Brush.Color);
    out.Put(";\"></div>");
  }
  int32_t x = text.Origin.X, y = text.Origin.Y;
  TRLMetaRect clipped = r;
  // An auto-size text can outgrow its bounds, so its rectangle runs from the origin to the clip's
  // right and bottom edges, and only a start left of or above the clip cuts it. As this test comes
  // first, such a text also keeps its origin whatever its alignment.
  if (text.TextFlags & MetaTextFlagAutoSize)
    clipped = {x, y, clip_.Right, clip_.Bottom};
  else if (text.Alignment == MetaTextAlignmentRight || text.Alignment == MetaTextAlignmentCenter) {
    // Measured as the engine measured it: the shared scratch canvas in this font.
    TCanvas &canvas = RLUtils::ScratchBitmap().Canvas();
    RLMetaVCL::MetaFontToFont(font, canvas.Font, 1);
    int tw = canvas.TextWidth(shown);
    // With edges 100 and 300 and a text width of 50, right alignment gives 300 - 50 = 250 and
    // centring (400 - 50) / 2 = 175.
    x = text.Alignment == MetaTextAlignmentRight ? r.Right - tw : (r.Left + r.Right - tw) / 2;
  }
  out.Put("<div style=\"position:absolute;left:");
  AppendPx(out, x);
  out.Put(";top:");
  AppendPx(out, y);
  out.Put(';');
  // The browser measures a clip from the corner of the box it is on.
  AppendClipText(out, clipped, clip_, x, y);
  out.Put("\"><font class=\"f");
  out.PutInt(FontClass(font));
  out.Put("\">");
  static const struct {
    TRLMetaFontStyles Style;
    const char *Open, *Close;
  } styles[] = {{MetaFontStyleBold, "<b>", "</b>"},
                {MetaFontStyleItalic, "<i>", "</i>"},
                {MetaFontStyleUnderline, "<u>", "</u>"},
                {MetaFontStyleStrikeOut, "<strike>", "</strike>"}};
  for (const auto &s : styles)
    if (font.Style & s.Style)
      out.Put(std::string_view(s.Open));
  AppendPageText(out, shown, true);
  // Closed in reverse, so the tags nest: bold with underline opens b, u and closes u, b. The 3 is
  // the last index of styles and must change with that table.
  for (int i = 3; i >= 0; --i)
    if (font.Style & styles[i].Style)
      out.Put(std::string_view(styles[i].Close));
  out.Put("</font></div>");
  work_->EndLine();
}

void TRLHTMLFilter::WriteImage(const TRLImageObject &image) {
  std::unique_ptr<TGraphic> graphic = RLMetaVCL::ImageDataToGraphic(image.Data);
  if (!graphic)
    return;
  std::string name;
  // Saved before any output, so a refused picture leaves no broken element. Its number stays used.
  if (!SaveGraphic(graphic.get(), name))
    return;
  const TRLMetaRect &r = image.BoundsRect;
  TRLTextBuffer &out = work_->Buffer();
  out.Put("<div style=\"");
  AppendBox(out, r);
  AppendClipText(out, r, clip_, r.Left, r.Top);
  out.Put("\"><img src=\"");
  AppendPageText(out, ExtractFileName(name), false);
  out.Put("\" width=");
  out.PutInt(int64_t{r.Right} - r.Left);
  out.Put(" height=");
  out.PutInt(int64_t{r.Bottom} - r.Top);
  out.Put("></div>");
  work_->EndLine();
}

void TRLHTMLFilter::WriteHead(TRLHTMLTextFile &out) const {
  out.WriteLn("<html>");
  out.WriteLn();
  out.WriteLn("<head>");
  out.WriteLn("<meta http-equiv=\"Content-Type\" content=\"text/html\" charset=\"iso-8859-1\">");
  out.WriteLn("<meta name=\"GENERATOR\" content=\"Vellix Report Tool 3.69B\">");
  std::string title = Pages() ? Pages()->Title() : "";
  // The title may come from the request, so it is text, never markup.
  if (!title.empty())
    out.WriteLn("<title>" + RLHTMLFilter::Escape(title) + "</title>");
  out.WriteLn("<style>");
  if (DocumentStyle == dsCSS2) {
    out.WriteLn("@media print");
    out.WriteLn("{");
    out.WriteLn(".nonprintable {display:none;}");
    out.WriteLn("}");
  }
  for (size_t i = 0; i < fontClasses_.size(); ++i) {
    const std::string &key = fontClasses_[i];
    // The key is split from the right, so a font name may itself hold a bar: A|B|12|000000 gives a
    // = 3 and b = 6, hence name A|B, size 12 and colour 000000.
    size_t a = key.rfind('|', key.rfind('|') - 1), b = key.rfind('|');
    out.WriteLn("font.f" + std::to_string(i) + " {font-family:\"" + key.substr(0, a) +
                "\"; font-size:" + key.substr(a + 1, b - a - 1) + "pt; color:#" +
                key.substr(b + 1) + "}");
  }
  out.WriteLn("</style>");
  out.WriteLn("</head>");
  out.WriteLn();
  out.WriteLn("<body>");
  out.WriteLn();
}

// Builds the row of links that dsOldStyle puts under a page. Pages count from 0, as in
// PageFileName, while the labels show i + 1. The first page gets no backward arrows and the last
// no forward ones.
std::string TRLHTMLFilter::NavigationBar(int page, int pageCount) const {
  std::string bar = "<div style=\"width:" + Px(width_) + "; height:20px\">" + CRLF +
                    "<table width=\"100%\" height=\"100%\">" + CRLF + "<tr>" + CRLF +
                    "<td align=\"center\">" + CRLF;
  auto link = [&](int n, const std::string &label) {
    bar += "<a href=\"" + PageFileName(n) + "\">" + label + "</a>" + CRLF;
  };
  if (page > 0) {
    link(0, RLHTMLFilter::Escape("|<"));
    link(page - 1, RLHTMLFilter::Escape("<"));
  }
  int first = std::max(page - 20, 0);
  int count = std::min(20, pageCount - first);
  for (int i = first; i < first + count; ++i)
    if (i == page)
      bar += std::to_string(i + 1) + CRLF;
    else
      link(i, std::to_string(i + 1));
  if (page < pageCount - 1) {
    link(page + 1, RLHTMLFilter::Escape(">"));
    link(pageCount - 1, RLHTMLFilter::Escape(">|"));
  }
  bar += std::string("</td>") + CRLF + "</tr>" + CRLF + "</table>" + CRLF + "</div>" + CRLF;
  return bar;
}

void TRLHTMLFilter::WritePageEnd(TRLHTMLTextFile &out) const {
  // pageIndex_ is the page just ended. In dsCSS2 the last page gets no break, since nothing
  // follows it.
  if (DocumentStyle == dsOldStyle)
    out.Write(NavigationBar(pageIndex_, pageCount_));
  else if (pageIndex_ != pageCount_ - 1)
    out.WriteLn("<div style=\"position:relative; page-break-after:always\"><br></div>");
}

void TRLHTMLFilter::WriteTail(TRLHTMLTextFile &out) const {
  out.WriteLn("</body>");
  out.WriteLn();
  out.WriteLn("</html>");
}

void TRLHTMLFilter::WriteMarker(bool begin) {
  // The offset is taken before the marker is written, so it points at the start of the marker
  // line.
  markers_.push_back({work_->Position(), begin});
  work_->WriteLn(begin ? PageBegin : PageEnd);
}

// Walks the recorded markers in order and copies the lines between them. Page bounds come from
// offsets, not from a search of the text, so page content cannot be taken for a marker. While out
// is null nothing is copied: that drops the blank line before the first page and, in dsOldStyle,
// the one between two pages.
void TRLHTMLFilter::ConvertWorkFile() {
  TFileStream &in = work_->Stream();
  std::unique_ptr<TRLHTMLTextFile> out;
  pageIndex_ = 0;
  // The lines between markers go across as they stand, copied inside the system.
  auto copy = [&](int64_t from, int64_t to) {
    if (out && to > from) {
      // The head may still wait in the buffer; without this flush, the range copied straight into
      // the stream would land before it.
      out->Flush();
      out->Stream().CopyRange(in, from, to - from);
    }
  };
  try {
    int64_t from = 0;
    for (const TMarker &marker : markers_) {
      copy(from, marker.Offset);
      // Skips the marker and its CR LF. The work file opens with a blank line of 2 bytes, so the
      // first marker stands at 2 and, being 17 characters long, is passed at 2 + 17 + 2 = 21,
      // where the page begins.
      from =
          marker.Offset + static_cast<int64_t>(std::strlen(marker.Begin ? PageBegin : PageEnd) + 2);
      if (marker.Begin) {
        if (DocumentStyle == dsCSS2 && pageIndex_ != 0)
          continue;
        std::string name = PageFileName(pageIndex_);
        auto file = std::make_unique<TFileStream>(name, fmCreate);
        // A failed run removes the pages it wrote, but never a device or a
        // pipe that a page's name opened.
        if (file->IsRegularFile())
          writtenFiles_.push_back(name);
        out = std::make_unique<TRLHTMLTextFile>(std::move(file));
        WriteHead(*out);
      } else {
        if (out) {
          WritePageEnd(*out);
          // In dsCSS2 the file stays open until the last page. The test needs the final
          // pageCount_, so InternalEndDoc counts the last page before it converts.
          if (DocumentStyle == dsOldStyle || pageIndex_ == pageCount_ - 1) {
            WriteTail(*out);
            out->Close();
            out.reset();
          }
        }
        ++pageIndex_;
      }
    }
    copy(from, work_->Position());
  } catch (...) {
    // Removed while the current file is still locked, so nobody opens it half-written.
    RemoveWrittenFiles();
    throw;
  }
}

void TRLHTMLFilter::InternalEndDoc() {
  if (!work_)
    return;
  try {
    if (failed_ || DocumentFailed()) {
      RemoveWrittenFiles();
    } else {
      work_->WriteLn();
      WriteMarker(false);
      ++pageCount_;
      // ConvertWorkFile reads through the stream, so text still in the buffer has to reach the
      // file first.
      work_->Flush();
      ConvertWorkFile();
    }
  } catch (...) {
    // ConvertWorkFile may have removed the files already; the lists are then empty and this
    // deletes nothing.
    RemoveWrittenFiles();
    DropWorkFile();
    throw;
  }
  DropWorkFile();
}

void TRLHTMLFilter::DropWorkFile() {
  // The stream is released before its file is deleted, and the name stays registered until after
  // the deletion.
  work_.reset();
  if (workFileName_.empty())
    return;
  DeleteFile(workFileName_);
  RLUtils::UnregisterTempFile(workFileName_);
  workFileName_.clear();
}

void TRLHTMLFilter::RemoveWrittenFiles() {
  for (const std::string &name : writtenFiles_)
    DeleteFile(name);
  writtenFiles_.clear();
  // Pictures are named while pages are drawn, when the page index is 0.
  pageIndex_ = 0;
  // A 0 marks a picture that is not to be deleted here. The names are built again from FileName
  // and the stored letter, b for bmp and i for ico, so FileName must not change during a run.
  for (size_t i = 0; i < savedPictures_.size(); ++i)
    if (savedPictures_[i])
      DeleteFile(PictureName(static_cast<int>(i) + 1, savedPictures_[i] == 'b' ? "bmp" : "ico"));
  savedPictures_.clear();
}
