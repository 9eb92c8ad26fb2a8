// The RTF writer: its settings and units, the lines of every object kind,
// text frames, clips kept in drawing order, pictures as metafile records, the
// golden three-page document, runs that fail, and what LibreOffice makes of
// the documents (converted to PDF and read back with poppler).
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <regex>
#include <set>
#include <sys/resource.h>

#include "pagemodel/RLConsts.h"
#include "pagemodel/RLMetaFile.h"
#include "pagemodel/RLMetaVCL.h"
#include "pagemodel/RLUtils.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/system/Streams.h"
#include "tests/writers/PdfTestTools.h"
#include "writers/RLRichFilter.h"

using namespace PdfTestTools;
using namespace RLMetaFile;

namespace {

// Builds pages of metafile objects, has TRLRichFilter write them as RTF and checks the result line
// by line. The Add helpers and the clip helpers put objects on a page in drawing order; Save and
// SavePage run the filter and read the file back; Lines, Body and Pictures take the document
// apart, and CheckedDib and DibPixels go on down to the pixels. One test converts documents with
// LibreOffice and looks at the text and the rendered page. The tests of temporary files point the
// global RLUtils::TempDir at a folder of their own and put it back at the end. Pages measure 794
// by 1123 pixels, A4 at 96 dpi.
TRLGraphicSurface *NewPage() {
  auto *page = new TRLGraphicSurface();
  page->Width = 794;
  page->Height = 1123;
  return page;
}

// The defaults give the "\f0\fs24" seen in the expected frames, since RTF counts font sizes in
// half points. Text is passed as code page 1252 bytes, so accented letters are written as
// hexadecimal escapes.
TRLTextObject *AddText(TRLGraphicSurface *page, TRLMetaRect bounds, const std::string &text,
                       TRLMetaTextAlignment alignment = MetaTextAlignmentLeft,
                       const std::string &font = "Arial", int size = 12,
                       TRLMetaFontStyles style = 0) {
  auto *t = new TRLTextObject(page);
  t->BoundsRect = bounds;
  t->Origin = {bounds.Left, bounds.Top};
  t->Text = text;
  t->Alignment = alignment;
  t->Font.SetName(font);
  t->Font.Size = size;
  t->Font.Style = style;
  return t;
}

// Clip objects as the page stream holds them, without the surface's own checks.
void SetClip(TRLGraphicSurface *page, TRLMetaRect r) {
  (new TRLSetClipRectObject(page))->BoundsRect = r;
}
// Callers pass the clip's own rectangle or an empty one. Which clip comes back follows from the
// order of sets and resets, not from this rectangle.
void ResetClip(TRLGraphicSurface *page, TRLMetaRect r) {
  (new TRLResetClipRectObject(page))->BoundsRect = r;
}

// A picture as image data: a bitmap filled by colourOf(x, y).
template <class F> std::string PictureData(int w, int h, F colourOf) {
  TBitmap bitmap(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      bitmap.ScanLine(y)[x] = colourOf(x, y);
  return RLMetaVCL::GraphicToImageData(&bitmap);
}

// The bounds need not have the picture's size; a picture of another size is stretched into them.
TRLImageObject *AddImage(TRLGraphicSurface *page, TRLMetaRect bounds, const std::string &data) {
  auto *image = new TRLImageObject(page);
  image->BoundsRect = bounds;
  image->Data = data;
  return image;
}

// Writes the storage's pages to file and answers the document.
std::string Save(TRLGraphicStorage *storage, const fs::path &file) {
  TRLRichFilter filter(nullptr);
  filter.FileName = file.string();
  // With 1 and -1 the whole storage is written, which the tests of several pages depend on.
  filter.FilterPages(storage, 1, -1, "", 0);
  return ReadFile(file);
}

// The document of one page, as the storage's only page.
std::string SavePage(TRLGraphicSurface *page, const fs::path &file) {
  // The storage hangs on an owner that ends with this call, so a page handed in must not be used
  // afterwards.
  TComponent owner(nullptr);
  TRLGraphicStorage *storage = A4Storage(&owner);
  storage->Add(page);
  return Save(storage, file);
}

std::vector<std::string> Lines(const std::string &doc) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end; (end = doc.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(doc.substr(at, end - at));
  // Only text closed by CR LF becomes a line; a rest without one would be dropped, and this check
  // reports it.
  EXPECT_EQ(at, doc.size()) << "the document does not end in CR LF";
  return lines;
}

// The lines between the header and the closing "\par}".
std::vector<std::string> Body(const std::string &doc) {
  std::vector<std::string> lines = Lines(doc);
  // The margins line is the last of the header whatever the number of fonts, which makes it a
  // better mark than a fixed line number.
  auto start = std::find(lines.begin(), lines.end(), "\\margl0\\margt0\\margr0\\margb0");
  EXPECT_NE(start, lines.end());
  EXPECT_EQ(lines.back(), "\\par}");
  if (start == lines.end())
    return {};
  // Leaves out the margins line and the closing "\par}", so a page on which nothing is written
  // gives an empty body.
  return std::vector<std::string>(start + 1, lines.end() - 1);
}

// LibreOffice's PDF of each document, converted in one run with a profile of
// this test's own, so that runs beside it do not share one.
std::vector<fs::path> ConvertToPdf(const std::vector<fs::path> &documents, const fs::path &dir) {
  TTempFolder profile("vlx-office");
  std::string command = "soffice --headless --norestore -env:UserInstallation=file://" +
                        profile.Path().string() + " --convert-to pdf --outdir " +
                        Quote(dir.string());
  for (const fs::path &d : documents)
    command += " " + Quote(d.string());
  CommandResult r = RunCommand(command);
  std::vector<fs::path> pdfs;
  for (const fs::path &d : documents) {
    fs::path pdf = dir / d.filename().replace_extension(".pdf");
    // A failed conversion is reported with soffice's output, but its path is still added, so that
    // result i keeps belonging to document i.
    EXPECT_TRUE(fs::exists(pdf)) << command << "\n" << r.Output;
    pdfs.push_back(pdf);
  }
  return pdfs;
}

std::string PdfInfo(const fs::path &pdf) {
  CommandResult r = RunCommand("pdfinfo " + Quote(pdf.string()));
  EXPECT_EQ(r.Status, 0) << r.Output;
  return r.Output;
}

// The bytes that hexadecimal digits spell.
std::string FromHex(const std::string &hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// Reads a little-endian number from its highest byte down: the bytes 34 12 with size 2 give
// 0x1234. The cast to uint8_t keeps bytes above 0x7F from spreading their sign.
uint32_t Le(const std::string &s, size_t at, int size) {
  uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i)
    v = v << 8 | uint8_t(s[at + i]);
  return v;
}

// A picture frame of a body: its opening line, its digit lines and the
// metafile they spell.
struct TPictureFrame {
  std::string Opening;
  // Blank lines are left out, so the entries can be measured as the writer's full lines.
  std::vector<std::string> Digits;
  std::string Metafile;
};

std::vector<TPictureFrame> Pictures(const std::vector<std::string> &body) {
  std::vector<TPictureFrame> frames;
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i].find("{\\pict") == std::string::npos)
      continue;
    TPictureFrame f;
    f.Opening = body[i];
    size_t j = i + 1;
    // The digits run up to the line that closes the frame. If it is missing, j stops at the end of
    // the body and the check below reports it.
    for (; j < body.size() && body[j] != "}\\par\\pard"; ++j)
      if (!body[j].empty())
        f.Digits.push_back(body[j]);
    EXPECT_LT(j, body.size()) << "picture frame not closed";
    std::string hex;
    for (const std::string &d : f.Digits)
      hex += d;
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    f.Metafile = FromHex(hex);
    frames.push_back(f);
    // Goes on behind the closing line, so the digit lines are not searched for another frame.
    i = j;
  }
  return frames;
}

// The DIB of a metafile written as the writer writes it, after checking its
// records; the width and height are those its records give.
std::string CheckedDib(const std::string &m, int width, int height) {
  // The bitmap lies behind 18 bytes of header, four records of 10 bytes, one of 8 and the first 28
  // bytes of the record that holds it: 94 in all.
  const size_t dibAt = 18 + 10 + 10 + 10 + 10 + 8 + 28;
  // The 6 bytes are the closing record. Returning early keeps the substr below from starting past
  // the end.
  if (m.size() < dibAt + 6) {
    ADD_FAILURE() << "metafile too short: " << m.size();
    return "";
  }
  std::string dib = m.substr(dibAt, m.size() - dibAt - 6);
  // s is the size of the same bitmap as a file, with its 14-byte header. For 7 by 5 pixels the DIB
  // has 40 + 1024 + 5 * 8 = 1104 bytes and s is 1118; the metafile then has 1118 / 2 + 43 = 602
  // words, which is 1204 bytes or 94 + 1104 + 6.
  uint32_t s = uint32_t(dib.size() + 14);
  EXPECT_EQ(m.substr(0, 6), TestTools::Bytes({1, 0, 9, 0, 0, 3}));
  EXPECT_EQ(Le(m, 6, 4), s / 2 + 43);
  EXPECT_EQ(Le(m, 6, 4) * 2, m.size()); // the size in words is the size
  EXPECT_EQ(Le(m, 10, 2), 0u);
  // The header also names the size of the largest record, which is the bitmap's: 1118 / 2 + 7 =
  // 566 words in the example, or 28 + 1104 bytes. The record itself must repeat it at offset 66.
  EXPECT_EQ(Le(m, 12, 4), s / 2 + 7);
  EXPECT_EQ(Le(m, 16, 2), 0u);
  EXPECT_EQ(m.substr(18, 10), TestTools::Bytes({5, 0, 0, 0, 0x0B, 2, 0, 0, 0, 0}));
  EXPECT_EQ(m.substr(28, 6), TestTools::Bytes({5, 0, 0, 0, 0x0C, 2}));
  EXPECT_EQ(Le(m, 34, 2), uint32_t(height)); // window extent: height, then width
  EXPECT_EQ(Le(m, 36, 2), uint32_t(width));
  EXPECT_EQ(m.substr(38, 28),
            TestTools::Bytes({5, 0, 0,    0,    9,    2, 0, 0, 0, 0, 5, 0, 0, 0,
                              1, 2, 0xFF, 0xFF, 0xFF, 0, 4, 0, 0, 0, 7, 1, 3, 0}));
  EXPECT_EQ(Le(m, 66, 4), s / 2 + 7);
  EXPECT_EQ(Le(m, 66, 4) * 2, 28 + dib.size()); // the record's size
  EXPECT_EQ(m.substr(70, 8), TestTools::Bytes({0x43, 0x0F, 0x20, 0, 0xCC, 0, 0, 0}));
  // Height, width and a zero position stand here twice with equal values, so the metafile itself
  // does not stretch the bitmap.
  for (size_t at : {78, 86}) {
    EXPECT_EQ(Le(m, at, 2), uint32_t(height));
    EXPECT_EQ(Le(m, at + 2, 2), uint32_t(width));
    EXPECT_EQ(Le(m, at + 4, 4), 0u);
  }
  EXPECT_EQ(m.substr(m.size() - 6), TestTools::Bytes({3, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Le(dib, 0, 4), 40u);
  EXPECT_EQ(Le(dib, 4, 4), uint32_t(width));
  EXPECT_EQ(Le(dib, 8, 4), uint32_t(height));
  EXPECT_EQ(Le(dib, 14, 2), 8u);
  return dib;
}

// The pixels of an 8-bit DIB, read back as a bitmap file.
ImageCodecs::TImage DibPixels(const std::string &dib) {
  // Puts back the 14-byte file header a DIB lacks: "BM", the file size at offset 2 and the start
  // of the pixels at offset 10. The pixels follow the 40-byte info header and 256 colours of 4
  // bytes each, at 1078.
  std::string file = "BM" + std::string(12, '\0') + dib;
  uint32_t size = uint32_t(file.size()), off = 14 + 40 + 1024;
  std::memcpy(file.data() + 2, &size, 4);
  std::memcpy(file.data() + 10, &off, 4);
  TBytesStream in(file);
  return ImageCodecs::ReadBmp(in);
}

TEST(RichFilter, SettingsAndUnits) {
  TRLRichFilter filter(nullptr);
  filter.SetName("RTFWriter");
  EXPECT_EQ(filter.DefaultExt, ".rtf");
  EXPECT_EQ(filter.GetDisplayName(), RLConsts::ActiveLocaleStrings.TextRichText);
  EXPECT_TRUE(filter.ShowProgress);
  const TClassInfo &info = TRLRichFilter::StaticClass();
  for (const char *name : {"FileName", "DisplayName", "ShowProgress"})
    EXPECT_NE(info.FindProperty(name), nullptr) << name;
  const TPropInfo *progress = info.FindProperty("ShowProgress");
  ASSERT_NE(progress, nullptr);
  // Setting the property through its class information must reach the same field that code reads
  // directly.
  progress->SetOrd(filter, 0);
  EXPECT_FALSE(filter.ShowProgress);
  // The lookup goes by the extension in any letter case and answers the living filter itself, not
  // a copy.
  EXPECT_EQ(RLFilters::SaveFilterByFileName("T42.RTF"), &filter);

  struct Units {
    int64_t Pixels, Twips, PictureUnits;
  };
  // 16 and 48 pixels fall halfway between two picture units: to the even one.
  for (Units u : {Units{0, 0, 0}, Units{1, 15, 26}, Units{2, 30, 53}, Units{16, 240, 424},
                  Units{48, 720, 1270}, Units{96, 1440, 2541}, Units{-3, -45, -79}}) {
    EXPECT_EQ(RLRichFilter::PixelsToTwips(u.Pixels), u.Twips) << u.Pixels;
    // The values fit 2541 units to 96 pixels, or 26.46875 to one: 16 pixels make 423.5 and go up
    // to 424, 48 make 1270.5 and go down to 1270. Negative values round alike, -79.4 to -79.
    EXPECT_EQ(RLRichFilter::PixelsToPictureUnits(u.Pixels), u.PictureUnits) << u.Pixels;
  }
}

TEST(RichFilter, DrawingObjectsBecomeOneLineEach) {
  struct Case {
    const char *Name;
    std::function<void(TRLGraphicSurface *)> Draw;
    const char *Line;
  };
  // All pens share one colour, so the expected lines differ only in style and width.
  auto pen = [](TRLMetaPen &p, TRLMetaPenStyle style, int width) {
    p.Style = style;
    p.Width = width;
    p.Color = MetaColor(10, 20, 30);
  };
  auto brush = [](TRLMetaBrush &b, TRLMetaBrushStyle style) {
    b.Style = style;
    b.Color = MetaColor(200, 100, 50);
  };
  const Case cases[] = {
      {"pixel",
       [](TRLGraphicSurface *p) {
         // Positions and sizes are pixels times 15: 10, 20, 1 and 1 become 150, 300, 15 and 15.
         // The pixel's colour goes into the fill, as it has no outline.
         auto *o = new TRLPixelObject(p);
         o->BoundsRect = {10, 20, 11, 21};
         o->Color = MetaColor(1, 2, 3);
       },
       "{\\*\\do\\dobxpage\\dobypage\\dprect\\dpx150\\dpy300\\dpxsize15\\dpysize15\\dplinehollow"
       "\\dpfillpat1\\dpfillbgcr1\\dpfillbgcg2\\dpfillbgcb3}"},
      {"line drawn right to left and down",
       [&](TRLGraphicSurface *p) {
         // A line goes by its two points and keeps its direction, so sizes may be negative: (40 -
         // 100) * 15 = -900 and (80 - 50) * 15 = 450. Its bounds, one pixel larger, do not show.
         auto *o = new TRLLineObject(p);
         o->BoundsRect = {40, 50, 101, 81};
         o->FromPoint = {100, 50};
         o->ToPoint = {40, 80};
         pen(o->Pen, MetaPenStyleDash, 2);
       },
       "{\\*\\do\\dobxpage\\dobypage\\dpline\\dpx1500\\dpy750\\dpxsize-900\\dpysize450"
       "\\dplinedash\\dplinecor10\\dplinecog20\\dplinecob30\\dplinew30}"},
      {"line drawn up",
       [&](TRLGraphicSurface *p) {
         auto *o = new TRLLineObject(p);
         o->BoundsRect = {5, 5, 6, 60};
         o->FromPoint = {5, 60};
         o->ToPoint = {5, 5};
         pen(o->Pen, MetaPenStyleSolid, 1);
       },
       "{\\*\\do\\dobxpage\\dobypage\\dpline\\dpx75\\dpy900\\dpxsize0\\dpysize-825"
       "\\dplinesolid\\dplinecor10\\dplinecog20\\dplinecob30\\dplinew15}"},
      {"rectangle",
       [&](TRLGraphicSurface *p) {
         // A clear brush changes only the pattern, to 0; its colour is written all the same.
         auto *o = new TRLRectangleObject(p);
         o->BoundsRect = {100, 200, 300, 250};
         pen(o->Pen, MetaPenStyleDot, 1);
         brush(o->Brush, MetaBrushStyleClear);
       },
       "{\\*\\do\\dobxpage\\dobypage\\dprect\\dpx1500\\dpy3000\\dpxsize3000\\dpysize750"
       "\\dplinedot\\dplinecor10\\dplinecog20\\dplinecob30\\dplinew15"
       "\\dpfillpat0\\dpfillbgcr200\\dpfillbgcg100\\dpfillbgcb50}"},
      {"fill",
       [&](TRLGraphicSurface *p) {
         // A fill has no pen, so its outline is hollow and of width 0.
         auto *o = new TRLFillRectObject(p);
         o->BoundsRect = {0, 0, 10, 4};
         brush(o->Brush, MetaBrushStyleSolid);
       },
       "{\\*\\do\\dobxpage\\dobypage\\dprect\\dpx0\\dpy0\\dpxsize150\\dpysize60\\dplinehollow"
       "\\dplinew0\\dpfillpat1\\dpfillbgcr200\\dpfillbgcg100\\dpfillbgcb50}"},
      {"ellipse",
       [&](TRLGraphicSurface *p) {
         auto *o = new TRLEllipseObject(p);
         o->BoundsRect = {10, 10, 30, 20};
         pen(o->Pen, MetaPenStyleDashDot, 0);
         brush(o->Brush, MetaBrushStyleHorizontal);
       },
       "{\\*\\do\\dobxpage\\dobypage\\dpellipse\\dpx150\\dpy150\\dpxsize300\\dpysize150"
       "\\dplinedado\\dplinecor10\\dplinecog20\\dplinecob30\\dplinew0"
       "\\dpfillpat14\\dpfillbgcr200\\dpfillbgcg100\\dpfillbgcb50}"},
      {"polygon: points relative to its bounds",
       [&](TRLGraphicSurface *p) {
         // Points are counted from the top left of the bounds: the first, (10, 60) in bounds that
         // begin at (10, 20), becomes 0 and 40 * 15 = 600.
         auto *o = new TRLPolygonObject(p);
         o->BoundsRect = {10, 20, 50, 60};
         o->Points = {{10, 60}, {30, 20}, {50, 60}};
         pen(o->Pen, MetaPenStyleDashDotDot, 3);
         brush(o->Brush, MetaBrushStyleCross);
       },
       "{\\*\\do\\dobxpage\\dobypage\\dppolygon\\dpx150\\dpy300\\dpxsize600\\dpysize600"
       "\\dppolycount3\\dpptx0\\dppty600\\dpptx300\\dppty0\\dpptx600\\dppty600"
       "\\dplinedadodo\\dplinecor10\\dplinecog20\\dplinecob30\\dplinew45"
       "\\dpfillpat18\\dpfillbgcr200\\dpfillbgcg100\\dpfillbgcb50}"},
      {"polyline",
       [&](TRLGraphicSurface *p) {
         // A polyline ends with its pen; fill words after it would be wrong, and comparing the
         // whole line would show them.
         auto *o = new TRLPolylineObject(p);
         o->BoundsRect = {0, 0, 20, 10};
         o->Points = {{0, 0}, {20, 10}};
         pen(o->Pen, MetaPenStyleClear, 1);
       },
       "{\\*\\do\\dobxpage\\dobypage\\dppolyline\\dpx0\\dpy0\\dpxsize300\\dpysize150"
       "\\dppolycount2\\dpptx0\\dppty0\\dpptx300\\dppty150"
       "\\dplinehollow\\dplinecor10\\dplinecog20\\dplinecob30\\dplinew15}"},
  };
  for (const Case &c : cases) {
    TTempFolder dir;
    TRLGraphicSurface *page = NewPage();
    c.Draw(page);
    std::vector<std::string> body = Body(SavePage(page, dir / "o.rtf"));
    ASSERT_EQ(body.size(), 1u) << c.Name;
    EXPECT_EQ(body[0], c.Line) << c.Name;
  }

  // Pen and brush styles by their words.
  struct Style {
    int Code;
    const char *Pen, *Brush;
  };
  // Codes 7, 8 and 0 have no pen style of their own and fall back to solid, while brushes have
  // words up to 8 and only 0 falls back to the solid pattern.
  const Style styles[] = {
      {1, "\\dplinesolid", "\\dpfillpat1"},   {2, "\\dplinedash", "\\dpfillpat0"},
      {3, "\\dplinedot", "\\dpfillpat14"},    {4, "\\dplinedado", "\\dpfillpat15"},
      {5, "\\dplinedadodo", "\\dpfillpat16"}, {6, "\\dplinehollow", "\\dpfillpat17"},
      {7, "\\dplinesolid", "\\dpfillpat18"},  {8, "\\dplinesolid", "\\dpfillpat19"},
      {0, "\\dplinesolid", "\\dpfillpat1"},
  };
  TTempFolder dir;
  TRLGraphicSurface *page = NewPage();
  for (const Style &s : styles) {
    auto *o = new TRLRectangleObject(page);
    // The left edge grows with the code, which fixes the order of the lines in the body.
    o->BoundsRect = {10 * s.Code, 0, 10 * s.Code + 5, 5};
    o->Pen.Style = TRLMetaPenStyle(s.Code);
    o->Brush.Style = TRLMetaBrushStyle(s.Code);
  }
  std::vector<std::string> body = Body(SavePage(page, dir / "styles.rtf"));
  ASSERT_EQ(body.size(), std::size(styles));
  // Sorted by left: code 0 comes first.
  for (size_t i = 0; i < std::size(styles); ++i) {
    // Code 0 is last in the table but first on the page: for i = 0 this picks entry (0 + 8) % 9 =
    // 8, for i = 1 entry 0.
    const Style &s = styles[(i + std::size(styles) - 1) % std::size(styles)];
    // The word that follows is part of the search, because "\dplinedado" alone would also be found
    // in "\dplinedadodo", just as "\dpfillpat1" would in "\dpfillpat14".
    EXPECT_NE(body[i].find(std::string(s.Pen) + "\\dplinecor"), std::string::npos) << body[i];
    EXPECT_NE(body[i].find(std::string(s.Brush) + "\\dpfillbgcr"), std::string::npos) << body[i];
  }

  // One style after another in other colours and widths.
  TRLGraphicSurface *shades = NewPage();
  // The style stays the same while colours and widths change, so text reused from the rectangle
  // before would show up as a wrong number.
  for (int i = 0; i < 3; ++i) {
    auto *o = new TRLRectangleObject(shades);
    o->BoundsRect = {10 * i, 0, 10 * i + 5, 5};
    o->Pen.Color = MetaColor(uint8_t(i), 0, 0);
    o->Pen.Width = i;
    o->Brush.Color = MetaColor(0, uint8_t(i), 0);
  }
  // Then the last pen without a brush, and its brush without a pen.
  auto *line = new TRLLineObject(shades);
  line->BoundsRect = {30, 0, 36, 1};
  line->FromPoint = {30, 0};
  line->ToPoint = {35, 0};
  line->Pen.Color = MetaColor(2, 0, 0);
  line->Pen.Width = 2;
  auto *fill = new TRLFillRectObject(shades);
  fill->BoundsRect = {40, 0, 45, 5};
  fill->Brush.Color = MetaColor(0, 2, 0);
  body = Body(SavePage(shades, dir / "shades.rtf"));
  ASSERT_EQ(body.size(), 5u);
  // The line repeats the colour and width of the last rectangle's pen but must not bring its fill
  // words along; the fill below, in turn, must not bring the pen.
  EXPECT_EQ(body[3], "{\\*\\do\\dobxpage\\dobypage\\dpline\\dpx450\\dpy0\\dpxsize75\\dpysize0"
                     "\\dplinesolid\\dplinecor2\\dplinecog0\\dplinecob0\\dplinew30}");
  EXPECT_EQ(body[4],
            "{\\*\\do\\dobxpage\\dobypage\\dprect\\dpx600\\dpy0\\dpxsize75\\dpysize75"
            "\\dplinehollow\\dplinew0\\dpfillpat1\\dpfillbgcr0\\dpfillbgcg2\\dpfillbgcb0}");
  for (int i = 0; i < 3; ++i) {
    std::string n = std::to_string(i);
    EXPECT_NE(body[i].find("\\dplinesolid\\dplinecor" + n + "\\dplinecog0\\dplinecob0\\dplinew" +
                           std::to_string(15 * i) + "\\dpfillpat1\\dpfillbgcr0\\dpfillbgcg" + n +
                           "\\dpfillbgcb0}"),
              std::string::npos)
        << body[i];
  }
}

TEST(RichFilter, ObjectsGoByTopThenLeftInDrawingOrder) {
  struct Rect {
    int Top, Left, Width; // the width tells the rectangles apart
  };
  struct Case {
    const char *Name;
    std::vector<Rect> Drawn;
    std::vector<int> Widths; // in the order written
  };
  std::vector<Rect> oneTop;
  std::vector<int> oneTopWidths;
  // Forty rectangles on one top share ten left edges, four to each, so their drawing order has to
  // decide among equals.
  for (int i = 0; i < 40; ++i)
    oneTop.push_back({7, (40 - i) % 10, i + 1});
  // Builds the expected order the slow way, by left edge and then as drawn: left 0 gives the
  // widths 1, 11, 21 and 31.
  for (int left = 0; left < 10; ++left)
    for (const Rect &r : oneTop)
      if (r.Left == left)
        oneTopWidths.push_back(r.Width);
  // In the first case top 20 comes before 50. There 3 and 5 share left 10 and stay as drawn, 2 at
  // left 30 follows, and then come 1 and 4. The second case has tops far above and below the page.
  const Case cases[] = {
      {"tops on the page",
       {{50, 10, 1}, {20, 30, 2}, {20, 10, 3}, {50, 10, 4}, {20, 10, 5}},
       {3, 5, 2, 1, 4}},
      {"tops far apart", {{100000, 5, 1}, {-3000, 5, 2}, {40, 5, 3}, {-3000, 1, 4}}, {4, 2, 3, 1}},
      {"many on one top", oneTop, oneTopWidths},
  };
  for (const Case &c : cases) {
    TTempFolder dir;
    TRLGraphicSurface *page = NewPage();
    for (const Rect &r : c.Drawn)
      (new TRLRectangleObject(page))->BoundsRect = {r.Left, r.Top, r.Left + r.Width, r.Top + 1};
    std::vector<int> widths;
    for (const std::string &line : Body(SavePage(page, dir / "order.rtf"))) {
      size_t at = line.find("\\dpxsize");
      ASSERT_NE(at, std::string::npos) << c.Name << ": " << line;
      // stoi stops at the next backslash, and dividing by 15 turns twips back into the pixel width
      // that names the rectangle.
      widths.push_back(std::stoi(line.substr(at + 8)) / 15);
    }
    EXPECT_EQ(widths, c.Widths) << c.Name;
  }
}

TEST(RichFilter, TextFramesAreWidenedByTheirAlignment) {
  struct Case {
    TRLMetaTextAlignment Alignment;
    int Width;
    TRLMetaFontStyles Style;
    const char *Line;
  };
  // A 50-pixel text grows to 53: on the right, on the left, or 1 and 2 pixels.
  const Case cases[] = {
      {MetaTextAlignmentLeft, 50, 0,
       "\\pard\\plain\\absw795\\absh-300\\rin-1000\\pvpg\\posy3000\\phpg\\posx1500"
       "{\\*\\flyanchor2\\flypage1}\\ql{\\f0\\fs24 a\\{b\\}\\\\c}\\par\\pard"},
      {MetaTextAlignmentCenter, 50, 0,
       "\\pard\\plain\\absw795\\absh-300\\rin-1000\\lin-1000\\pvpg\\posy3000\\phpg\\posx1485"
       "{\\*\\flyanchor2\\flypage1}\\qc{\\f0\\fs24 a\\{b\\}\\\\c}\\par\\pard"},
      {MetaTextAlignmentRight, 50, MetaFontStyleBold,
       "\\pard\\plain\\absw795\\absh-300\\lin-1000\\pvpg\\posy3000\\phpg\\posx1455"
       "{\\*\\flyanchor2\\flypage1}\\qr{\\f0\\fs24\\b a\\{b\\}\\\\c\\b0}\\par\\pard"},
      {MetaTextAlignmentJustify, 30,
       MetaFontStyleBold | MetaFontStyleItalic | MetaFontStyleUnderline | MetaFontStyleStrikeOut,
       "\\pard\\plain\\absw480\\absh-300\\pvpg\\posy3000\\phpg\\posx1500"
       "{\\*\\flyanchor2\\flypage1}\\qj{\\f0\\fs24\\b\\i\\ul\\strike a\\{b\\}\\\\c"
       "\\strike0\\ul0\\i0\\b0\\line}\\par\\pard"},
      {MetaTextAlignmentLeft, 33, MetaFontStyleItalic | MetaFontStyleStrikeOut,
       "\\pard\\plain\\absw525\\absh-300\\rin-1000\\pvpg\\posy3000\\phpg\\posx1500"
       "{\\*\\flyanchor2\\flypage1}\\ql{\\f0\\fs24\\i\\strike a\\{b\\}\\\\c\\strike0\\i0}"
       "\\par\\pard"},
      // An alignment of no known kind is neither widened nor aligned.
      {9, 50, 0,
       "\\pard\\plain\\absw750\\absh-300\\pvpg\\posy3000\\phpg\\posx1500"
       "{\\*\\flyanchor2\\flypage1}{\\f0\\fs24 a\\{b\\}\\\\c}\\par\\pard"},
  };
  // The growth fits a twentieth, rounded up: 50 becomes 53, 33 becomes 35 and 30 becomes 32. Left
  // and justified texts keep their left edge, right ones move it by all 3 pixels to 97 * 15 =
  // 1455, centred ones by 1 to 99 * 15 = 1485.
  for (const Case &c : cases) {
    TTempFolder dir;
    TRLGraphicSurface *page = NewPage();
    AddText(page, {100, 200, 100 + c.Width, 220}, "a{b}\\c", c.Alignment, "Arial", 12, c.Style);
    std::vector<std::string> body = Body(SavePage(page, dir / "t.rtf"));
    ASSERT_EQ(body.size(), 1u) << int(c.Alignment);
    // Comparing the whole line also fixes that font styles are closed in the reverse of their
    // opening order, and that only justified text ends in "\line".
    EXPECT_EQ(body[0], c.Line) << int(c.Alignment);
  }
}

TEST(RichFilter, ClipsHoldForWhatWasDrawnInsideThem) {
  TTempFolder dir;
  TRLGraphicSurface *page = NewPage();
  // A reset before any set is ignored.
  ResetClip(page, {0, 0, 10, 10});
  AddText(page, {100, 100, 290, 120}, "A"); // no clip: 190 wide, 200 written
  // The cut comes before the widening: B is cut to 155 pixels and then written 163 wide, so its
  // frame reaches to 213, past the clip's edge at 205.
  SetClip(page, {0, 0, 205, 1000});
  AddText(page, {50, 50, 250, 70}, "B"); // cut to 155, 163 written
  // Clips nest: a new one holds only where it meets the one before, and a reset goes back to that
  // one.
  SetClip(page, {110, 0, 1000, 1000});
  AddText(page, {0, 300, 400, 320}, "C"); // inside both: 110 to 205
  ResetClip(page, {110, 0, 205, 1000});
  AddText(page, {0, 400, 400, 420}, "D"); // back in the outer clip: 0 to 205
  SetClip(page, {500, 500, 600, 600});    // meets nothing of the outer clip
  AddText(page, {0, 0, 90, 20}, "E");     // wholly outside its clip: not written
  ResetClip(page, {});
  ResetClip(page, {});
  AddText(page, {0, 500, 390, 520}, "F"); // no clip again
  ResetClip(page, {});                    // one reset too many
  std::vector<std::string> body = Body(SavePage(page, dir / "clips.rtf"));
  std::vector<std::string> frames;
  // Picks the width, the position and the single letter of the text from each frame; a line that
  // is no such frame fails.
  const std::regex frame(R"(\\absw(\d+).*\\posx(\d+).* (\w)\}\\par\\pard)");
  for (const std::string &line : body) {
    std::smatch m;
    EXPECT_TRUE(std::regex_search(line, m, frame)) << line;
    frames.push_back(m[3].str() + " " + m[1].str() + " at " + m[2].str());
  }
  // The frames are sorted by top, so B comes before A. In twips D is 205 pixels widened to 216,
  // times 15, or 3240, and F is 390 widened to 410, or 6150. E is missing since nothing of it was
  // visible.
  EXPECT_EQ(frames, (std::vector<std::string>{"B 2445 at 750", "A 3000 at 1500", "C 1500 at 1650",
                                              "D 3240 at 0", "F 6150 at 0"}));
}

// The two colours of a two-colour picture, and its quadrants.
constexpr uint32_t Red = 0xFF0000, Blue = 0x0000FF, Green = 0x00FF00, Yellow = 0xFFFF00,
                   Magenta = 0xFF00FF, White = 0xFFFFFF;
// The quadrants of a 40 by 30 picture meet at (20, 15). A part that starts at (20, 10) therefore
// shows five rows of green above yellow, and a wrong offset in either direction changes the
// colours.
uint32_t Quadrant(int x, int y) {
  return x < 20 ? (y < 15 ? Red : Blue) : (y < 15 ? Green : Yellow);
}

TEST(RichFilter, PicturesAreMetafilesOfTheirVisiblePart) {
  TTempFolder dir;
  TRLGraphicSurface *page = NewPage();
  auto halves = [](int x, int) { return x < 3 ? Red : Blue; };
  AddImage(page, {10, 20, 17, 25}, PictureData(7, 5, halves));
  // 40 x 30 in quadrants, of which the clip leaves x 20 to 40 and y 10 to 30.
  SetClip(page, {120, 110, 200, 200});
  AddImage(page, {100, 100, 140, 130}, PictureData(40, 30, Quadrant));
  ResetClip(page, {});
  // Data without a picture still gets a frame of its full size.
  AddImage(page, {300, 300, 304, 302}, "NIL");
  SetClip(page, {0, 600, 10, 610});
  AddImage(page, {500, 500, 510, 510}, PictureData(10, 10, halves)); // wholly outside its clip
  ResetClip(page, {});
  std::vector<std::string> body = Body(SavePage(page, dir / "pictures.rtf"));
  std::vector<TPictureFrame> frames = Pictures(body);
  // Four images were drawn; the one wholly outside its clip gives no frame at all.
  ASSERT_EQ(frames.size(), 3u);

  // Inside its clip: the whole picture, its colours kept exactly.
  EXPECT_EQ(frames[0].Opening,
            "\\pard\\plain\\absw105\\absh-75\\pvpg\\posy300\\phpg\\posx150"
            "{\\*\\flyanchor2\\flypage1}{\\pict\\wmetafile8\\picw185\\pich132\\picbmp\\picbpp8");
  std::string dib = CheckedDib(frames[0].Metafile, 7, 5);
  ImageCodecs::TImage pixels = DibPixels(dib);
  ASSERT_EQ(pixels.Width, 7);
  ASSERT_EQ(pixels.Height, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x)
      EXPECT_EQ(pixels.Pixels[y * 7 + x], halves(x, y)) << x << "," << y;
  // The DIB is the 8-bit bitmap file after its file header.
  std::vector<uint32_t> source;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x)
      source.push_back(halves(x, y));
  TMemoryStream file;
  ImageCodecs::WriteBmp8(file, ImageCodecs::ReduceTo8Bits(7, 5, source.data(), 7));
  // Skipping the 14 bytes of the file header leaves what the metafile must hold, so palette and
  // row padding are compared as well as the pixels.
  EXPECT_EQ(dib, file.AsString().substr(14));

  // Clipped: the visible part where it lies, of its own size.
  EXPECT_EQ(frames[1].Opening,
            "\\pard\\plain\\absw300\\absh-300\\pvpg\\posy1650\\phpg\\posx1800"
            "{\\*\\flyanchor2\\flypage1}{\\pict\\wmetafile8\\picw529\\pich529\\picbmp\\picbpp8");
  // The bitmap is 20 by 20, not 40 by 30: hidden pixels are not written to the document.
  pixels = DibPixels(CheckedDib(frames[1].Metafile, 20, 20));
  ASSERT_EQ(pixels.Width, 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x)
      EXPECT_EQ(pixels.Pixels[y * 20 + x], Quadrant(x + 20, y + 10)) << x << "," << y;

  // No picture in the data: white, the page's colour.
  EXPECT_EQ(frames[2].Opening,
            "\\pard\\plain\\absw60\\absh-30\\pvpg\\posy4500\\phpg\\posx4500"
            "{\\*\\flyanchor2\\flypage1}{\\pict\\wmetafile8\\picw106\\pich53\\picbmp\\picbpp8");
  pixels = DibPixels(CheckedDib(frames[2].Metafile, 4, 2));
  EXPECT_EQ(pixels.Pixels, std::vector<uint32_t>(8, White));

  // Lines of digits end after the chunk that takes them past 128 characters:
  // the records before the bitmap make 132, then every byte of it is a chunk.
  for (const TPictureFrame &f : frames) {
    ASSERT_GE(f.Digits.size(), 3u);
    // The 66 bytes ahead of the bitmap's record give 132 digits in one line. After that two digits
    // are added at a time, so a line first passes 128 at 130.
    EXPECT_EQ(f.Digits[0].size(), 132u);
    for (size_t i = 1; i + 1 < f.Digits.size(); ++i)
      EXPECT_EQ(f.Digits[i].size(), 130u) << i;
    // At most 128 digits can be left over without a break, and the 6 bytes of the closing record
    // add 12 in one go: 140.
    EXPECT_LE(f.Digits.back().size(), 140u);
  }
}

TEST(RichFilter, EachPictureShownAgainIsWrittenAsOnItsOwn) {
  auto halves = [](int x, int) { return x < 3 ? Red : Blue; };
  auto corners = [](int x, int y) {
    return x < 3 ? (y < 2 ? Red : Green) : (y < 2 ? Blue : Yellow);
  };
  // All three have the same size, so only their content tells them apart. On 7 by 5 pixels
  // Quadrant stays in its first quarter, which makes b red all over.
  const std::string a = PictureData(7, 5, halves), b = PictureData(7, 5, Quadrant),
                    c = PictureData(7, 5, corners);
  struct Shown {
    const char *Name;
    TRLMetaRect Bounds;
    // Refers to the strings above instead of copying them, so these must outlive the table.
    const std::string &Data;
    TRLMetaRect Clip; // none when empty
  };
  // The tops rise from row to row, which makes frame i of the shared page belong to row i. The
  // last three rows show 10 by 10 pixels of the same picture stretched to 14 by 10, 24 by 10 and
  // 24 by 20, so equal picture and part size do not mean equal pixels.
  const Shown shown[] = {
      {"a picture", {10, 0, 17, 5}, a, {}},
      {"the same again", {10, 100, 17, 105}, a, {}},
      {"another of the same size", {10, 200, 17, 205}, b, {}},
      {"the first stretched", {10, 300, 24, 310}, a, {}},
      {"the same cut by a clip", {10, 400, 24, 410}, a, {12, 400, 24, 410}},
      {"the same cut elsewhere", {10, 500, 24, 510}, a, {10, 500, 20, 510}},
      // The same part of other stretches.
      {"a third cut", {10, 600, 24, 610}, c, {10, 600, 20, 610}},
      {"the third wider", {10, 700, 34, 710}, c, {10, 700, 20, 710}},
      {"the third taller", {10, 800, 34, 820}, c, {10, 800, 20, 810}},
  };
  // The clip is reset after each picture so that it does not reach the next row.
  auto draw = [](TRLGraphicSurface *page, const Shown &s) {
    bool clipped = s.Clip.Right > s.Clip.Left;
    if (clipped)
      SetClip(page, s.Clip);
    AddImage(page, s.Bounds, s.Data);
    if (clipped)
      ResetClip(page, {});
  };
  TTempFolder dir;
  TRLGraphicSurface *all = NewPage();
  for (const Shown &s : shown)
    draw(all, s);
  std::vector<TPictureFrame> frames = Pictures(Body(SavePage(all, dir / "all.rtf")));
  ASSERT_EQ(frames.size(), std::size(shown));
  for (size_t i = 0; i < std::size(shown); ++i) {
    TRLGraphicSurface *page = NewPage();
    draw(page, shown[i]);
    std::vector<TPictureFrame> alone = Pictures(Body(SavePage(page, dir / "alone.rtf")));
    ASSERT_EQ(alone.size(), 1u) << shown[i].Name;
    EXPECT_EQ(frames[i].Opening, alone[0].Opening) << shown[i].Name;
    // Compares the lines of digits, not just the bytes they spell, so the breaks must agree too.
    EXPECT_EQ(frames[i].Digits, alone[0].Digits) << shown[i].Name;
  }
}

// Three A4 pages: texts in three faces (one named twice, in other letters),
// with accented letters, the euro sign and characters the format escapes.
void AddThreePages(TRLGraphicStorage *storage) {
  TRLGraphicSurface *first = NewPage();
  AddText(first, {96, 96, 406, 116}, "Primeira p\xE1gina: a\xE7\xE3o");
  auto *frame = new TRLRectangleObject(first);
  frame->BoundsRect = {90, 90, 412, 122};
  frame->Brush.Style = MetaBrushStyleClear;
  frame->Brush.Color = MetaColor(255, 255, 255);
  storage->Add(first);
  TRLGraphicSurface *second = NewPage();
  // Drawn before the text above it, so the sorted output has Courier New first on this page.
  // "ARIAL" has to find the font already listed as Arial and add none.
  AddText(second, {96, 140, 406, 160}, "arial again", MetaTextAlignmentLeft, "ARIAL");
  AddText(second, {96, 96, 406, 116}, "N\xFAmero 2", MetaTextAlignmentCenter, "Courier New", 10,
          MetaFontStyleBold);
  storage->Add(second);
  TRLGraphicSurface *third = NewPage();
  AddText(third, {96, 96, 406, 116}, "Total \x80 3,00", MetaTextAlignmentRight, "Times New Roman",
          14);
  AddText(third, {96, 200, 406, 220}, "a{b}\\c", MetaTextAlignmentJustify);
  storage->Add(third);
}

TEST(RichFilter, ThreePagesMatchTheGoldenFile) {
  TTempFolder dir;
  TComponent owner(nullptr);
  TRLGraphicStorage *storage = A4Storage(&owner);
  AddThreePages(storage);
  std::string doc = Save(storage, dir / "three.rtf");
  fs::path golden = fs::path(VLX_SOURCE_DIR) / "tests/fixtures/rtf/three_pages.rtf";
  // The text is too long for a useful failure message, so the output is kept as a file to compare.
  // The failure does not end the test, and the checks below still say which part is wrong.
  if (doc != ReadFile(golden)) {
    fs::path actual = fs::path(VLX_BINARY_DIR) / "three_pages.actual.rtf";
    TestTools::WriteFile(actual, doc);
    ADD_FAILURE() << "differs from " << golden << "; the output is in " << actual;
  }
  std::vector<std::string> lines = Lines(doc);
  ASSERT_GE(lines.size(), 10u);
  EXPECT_EQ(lines[0], "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1046");
  // Fonts are listed in the order of first use, and the paper is the page in twips: 794 * 15 =
  // 11910 and 1123 * 15 = 16845.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 10),
            (std::vector<std::string>{
                "{\\fonttbl{", "\\f0\\fnil\\fcharset0 Arial;", "\\f1\\fnil\\fcharset0 Courier New;",
                "\\f2\\fnil\\fcharset0 Times New Roman;", "}}", "\\paperw11910", "\\paperh16845",
                "\\viewkind1", "\\margl0\\margt0\\margr0\\margb0"}));
  std::vector<std::string> body = Body(doc);
  // Breaks stand between pages and not after the last: two for three pages.
  EXPECT_EQ(std::count(body.begin(), body.end(), "\\par\\page\\pard\\plain\\par"), 2);
  std::string pages;
  for (const std::string &line : body) {
    // Takes the one character behind the 8 of "\flypage", which serves for page numbers up to 9.
    size_t at = line.find("\\flypage");
    if (at != std::string::npos)
      pages += line.substr(at + 8, 1);
  }
  EXPECT_EQ(pages, "12233"); // every text frame; the rectangle has none
}

TEST(RichFilter, ALandscapeStorageTurnsThePaper) {
  TTempFolder dir;
  TComponent owner(nullptr);
  TRLGraphicStorage *storage = A4Storage(&owner);
  storage->SetOrientation(MetaOrientationLandscape);
  TRLGraphicSurface *page = NewPage();
  // Turning the storage does not turn a page made by NewPage, so its sides are swapped by hand.
  std::swap(page->Width, page->Height);
  AddText(page, {800, 96, 1000, 116}, "Far right");
  storage->Add(page);
  std::vector<std::string> lines = Lines(Save(storage, dir / "landscape.rtf"));
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines[4], "\\paperw" + std::to_string(storage->OrientedWidth() * 15));
  EXPECT_EQ(lines[5], "\\paperh" + std::to_string(storage->OrientedHeight() * 15));
  EXPECT_GT(storage->OrientedWidth(), storage->OrientedHeight());
  EXPECT_EQ(lines[6], "\\landscape");
  EXPECT_EQ(lines[7], "\\viewkind1");
}

// A page of drawing objects and pictures whose pixels LibreOffice's
// rendering shows.
TRLGraphicSurface *DrawingPage() {
  TRLGraphicSurface *page = NewPage();
  auto *fill = new TRLFillRectObject(page);
  fill->BoundsRect = {50, 50, 150, 100};
  fill->Brush.Color = MetaColor(255, 0, 0);
  auto *frame = new TRLRectangleObject(page);
  frame->BoundsRect = {200, 50, 300, 100};
  frame->Pen.Width = 1;
  // LibreOffice fills even a clear pattern in the fill colour: the page's.
  frame->Brush.Style = MetaBrushStyleClear;
  frame->Brush.Color = MetaColor(255, 255, 255);
  auto *line = new TRLLineObject(page);
  line->BoundsRect = {50, 199, 300, 202};
  line->FromPoint = {50, 200};
  line->ToPoint = {300, 200};
  line->Pen.Width = 3;
  line->Pen.Color = MetaColor(0, 0, 255);
  AddImage(page, {400, 50, 480, 110},
           PictureData(80, 60, [](int x, int) { return x < 40 ? Green : Yellow; }));
  SetClip(page, {400, 200, 440, 260});
  // An 8 by 6 picture stretched to 80 by 60, of which the clip keeps the left half, x 400 to 440.
  AddImage(page, {400, 200, 480, 260}, PictureData(8, 6, [](int, int) { return Magenta; }));
  ResetClip(page, {400, 200, 440, 260});
  SetClip(page, {500, 500, 600, 600});
  AddText(page, {0, 0, 200, 20}, "Hidden");
  ResetClip(page, {500, 500, 600, 600});
  AddText(page, {50, 300, 250, 320}, "Visible");
  return page;
}

bool Near(const TRLPDFColor &c, uint32_t rgb) {
  // Allows 24 steps in each channel for the changes that conversion and rendering make to a
  // colour; the colours compared lie much further apart.
  auto close = [](int a, int b) { return std::abs(a - b) <= 24; };
  return close(c.Red, int(rgb >> 16)) && close(c.Green, int((rgb >> 8) & 0xFF)) &&
         close(c.Blue, int(rgb & 0xFF));
}

std::string Describe(const TRLPDFColor &c) {
  return std::to_string(c.Red) + "," + std::to_string(c.Green) + "," + std::to_string(c.Blue);
}

TEST(RichFilter, LibreOfficeReadsTheDocuments) {
  TTempFolder dir;
  TComponent owner(nullptr);
  TRLGraphicStorage *three = A4Storage(&owner);
  AddThreePages(three);
  Save(three, dir / "three.rtf");
  TRLGraphicStorage *landscape = A4Storage(&owner);
  landscape->SetOrientation(MetaOrientationLandscape);
  TRLGraphicSurface *wide = NewPage();
  std::swap(wide->Width, wide->Height);
  AddText(wide, {800, 96, 1000, 116}, "Far right");
  landscape->Add(wide);
  Save(landscape, dir / "landscape.rtf");
  SavePage(DrawingPage(), dir / "drawing.rtf");
  // The results keep the order of this list: 0 has three pages, 1 is landscape and 2 holds the
  // drawings.
  std::vector<fs::path> pdfs = ConvertToPdf(
      {dir / "three.rtf", dir / "landscape.rtf", dir / "drawing.rtf"}, dir.Make("pdf"));

  const std::regex a4(R"(Page size: +59[56](\.\d+)? x 84[12](\.\d+)? pts)");
  std::string info = PdfInfo(pdfs[0]);
  EXPECT_NE(info.find("Pages:           3\n"), std::string::npos) << info;
  EXPECT_TRUE(std::regex_search(info, a4)) << info;
  struct PageText {
    int Page;
    const char *Text;
  };
  // The expected texts are UTF-8, while the pages were drawn with code page 1252 bytes, so this
  // also shows that the document names its code page correctly.
  for (PageText t :
       {PageText{1, "Primeira página: ação"}, PageText{2, "Número 2"}, PageText{2, "arial again"},
        PageText{3, "Total € 3,00"}, PageText{3, "a{b}\\c"}})
    EXPECT_NE(PdfText(pdfs[0], t.Page).find(t.Text), std::string::npos) << t.Text;
  // Text of the second page must not turn up on the first, as it would if a page break were lost.
  EXPECT_EQ(PdfText(pdfs[0], 1).find("Número"), std::string::npos);

  info = PdfInfo(pdfs[1]);
  EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
  EXPECT_TRUE(
      std::regex_search(info, std::regex(R"(Page size: +84[12](\.\d+)? x 59[56](\.\d+)? pts)")))
      << info;
  EXPECT_NE(PdfText(pdfs[1]).find("Far right"), std::string::npos);

  std::string text = PdfText(pdfs[2]);
  EXPECT_NE(text.find("Visible"), std::string::npos) << text;
  EXPECT_EQ(text.find("Hidden"), std::string::npos) << text;
  // At 96 dpi one rendered pixel is one page pixel, so the coordinates of DrawingPage can be used
  // as they are.
  Raster page = RenderFirstPage(pdfs[2]);
  // Raster::At does not check its coordinates, so a page that failed to render has to end the test
  // here.
  ASSERT_GE(page.Width, 790);
  ASSERT_GE(page.Height, 1120);
  // Any pixel of a few around (x, y) of the colour.
  auto anyNear = [&](int x, int y, int spread, uint32_t rgb) {
    for (int dy = -spread; dy <= spread; ++dy)
      for (int dx = -spread; dx <= spread; ++dx)
        if (Near(page.At(x + dx, y + dy), rgb))
          return true;
    return false;
  };
  struct Pixel {
    const char *What;
    int X, Y;
    uint32_t Rgb;
  };
  for (Pixel p :
       {Pixel{"solid fill", 100, 75, Red}, Pixel{"inside the frame", 250, 75, White},
        Pixel{"left picture half", 420, 80, Green}, Pixel{"right picture half", 460, 80, Yellow},
        Pixel{"clipped picture", 420, 230, Magenta},
        Pixel{"cut from the picture", 460, 230, White}})
    EXPECT_TRUE(Near(page.At(p.X, p.Y), p.Rgb)) << p.What << ": " << Describe(page.At(p.X, p.Y));
  // Thin lines can land a pixel beside their place after two conversions, so a square of 5 by 5
  // pixels is searched.
  EXPECT_TRUE(anyNear(200, 75, 2, 0x000000)) << "frame border";
  EXPECT_TRUE(anyNear(175, 200, 2, Blue)) << "line";
  // Covers the bounds of the text drawn outside its clip, in case it was drawn in a form that
  // pdftotext does not report. The first wrong pixel ends the test, which avoids thousands of
  // messages.
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 220; ++x)
      ASSERT_TRUE(Near(page.At(x, y), White)) << "corner at " << x << "," << y;
}

// Pages of many texts: more than the writer holds before the document gets
// its header, so that the header is written while pages are still to come.
void AddLongPages(TRLGraphicStorage *storage, int pages) {
  for (int p = 1; p <= pages; ++p) {
    TRLGraphicSurface *page = NewPage();
    // Tops wrap after 900 texts, from 96 to 995, to stay on the page. Texts 0 and 900 thus share a
    // top, and the written order differs from the order of the numbers.
    for (int i = 0; i < 5000; ++i)
      AddText(page, {96, 96 + i % 900, 300, 116 + i % 900},
              "page " + std::to_string(p) + " text " + std::to_string(i));
    storage->Add(page);
  }
}

TEST(RichFilter, LongDocumentsKeepEveryFontInTheirHeader) {
  struct Case {
    const char *Name;
    const char *LastFont; // of a text on a last page after the long ones
    std::vector<std::string> FontTable;
  };
  const Case cases[] = {
      {"every font in use early", "Arial", {"\\f0\\fnil\\fcharset0 Arial;"}},
      {"a font first used on the last page",
       "Courier New",
       {"\\f0\\fnil\\fcharset0 Arial;", "\\f1\\fnil\\fcharset0 Courier New;"}},
  };
  for (const Case &c : cases) {
    TTempFolder dir;
    fs::path file = dir / "long.rtf";
    // What was there before is replaced, also when it is longer.
    TestTools::WriteFile(file, std::string(4000000, 'x'));
    TComponent owner(nullptr);
    TRLGraphicStorage *storage = A4Storage(&owner);
    AddLongPages(storage, 2);
    TRLGraphicSurface *last = NewPage();
    AddText(last, {96, 96, 300, 116}, "last", MetaTextAlignmentLeft, c.LastFont);
    storage->Add(last);
    std::string doc = Save(storage, file);

    std::vector<std::string> lines = Lines(doc);
    // The expected head has 8 or 9 lines, so ten lines make the range compared below valid.
    ASSERT_GE(lines.size(), 10u) << c.Name;
    std::vector<std::string> head{"{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1046", "{\\fonttbl{"};
    head.insert(head.end(), c.FontTable.begin(), c.FontTable.end());
    for (const char *line : {"}}", "\\paperw11910", "\\paperh16845", "\\viewkind1",
                             "\\margl0\\margt0\\margr0\\margb0"})
      head.push_back(line);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + head.size()), head) << c.Name;
    // Every frame once, on its page, and nothing else between them.
    std::vector<std::string> body = Body(doc);
    // Captures the page, the font number and the text. The match must cover the whole line, so two
    // frames run together or a torn one fail.
    const std::regex frame(R"(\\pard\\plain\\absw\d+\\absh-300\\rin-1000\\pvpg\\posy\d+)"
                           R"(\\phpg\\posx1440\{\\\*\\flyanchor2\\flypage(\d)\}\\ql)"
                           R"(\{\\f(\d)\\fs24 (page \d text \d+|last)\}\\par\\pard)");
    std::set<std::string> texts;
    int page = 1, breaks = 0;
    for (const std::string &line : body) {
      if (line == "\\par\\page\\pard\\plain\\par") {
        ++page, ++breaks;
        continue;
      }
      std::smatch m;
      ASSERT_TRUE(std::regex_match(line, m, frame)) << c.Name << ": " << line.substr(0, 200);
      EXPECT_EQ(m[1], std::to_string(page)) << c.Name;
      bool isLast = m[3] == "last";
      // The last text uses the last font of the table: 0 when it is Arial, 1 when Courier New came
      // in after the long pages.
      EXPECT_EQ(m[2], isLast ? std::to_string(c.FontTable.size() - 1) : "0") << c.Name;
      if (!isLast) {
        // "page 1 " has 7 characters. Comparing them with the breaks counted so far shows that a
        // text stands on the page it was drawn on.
        EXPECT_EQ(m[3].str().substr(0, 7), "page " + std::to_string(page) + " ") << c.Name;
      }
      // Together with the count of 10001 at the end, refusing repeats proves that no text is lost
      // or written twice.
      EXPECT_TRUE(texts.insert(m[3]).second) << c.Name << ": twice " << m[3];
    }
    EXPECT_EQ(breaks, 2) << c.Name;
    EXPECT_EQ(texts.size(), 2u * 5000 + 1) << c.Name;
  }
}

TEST(RichFilter, TheBodyFileLivesFromBeginToEnd) {
  TTempFolder temp;
  std::string savedDir = RLUtils::TempDir;
  RLUtils::TempDir = temp.Path().string() + "/";
  // TempFiles is the program's own list of temporary files; the test checks it next to the disk,
  // since a file could leave one and stay in the other.
  auto listed = [](const std::string &name) {
    std::vector<std::string> files = RLUtils::TempFiles();
    return std::find(files.begin(), files.end(), name) != files.end();
  };
  {
    TComponent owner(nullptr);
    TRLGraphicStorage *storage = A4Storage(&owner);
    TRLRichFilter filter(nullptr);
    // The filter is driven step by step here, without FilterPages, and needs its pages before
    // BeginDoc.
    filter.SetPages(storage);
    filter.BeginDoc();
    std::string first = filter.BodyFileName();
    EXPECT_EQ(fs::path(first).parent_path(), temp.Path());
    EXPECT_TRUE(fs::exists(first));
    EXPECT_TRUE(listed(first));
    // A body left from an earlier document goes when the next one begins.
    filter.BeginDoc();
    std::string second = filter.BodyFileName();
    EXPECT_NE(second, first);
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(listed(first));
    EXPECT_TRUE(fs::exists(second));
    EXPECT_TRUE(listed(second));
    // Nothing ends the second document, so removing its body is left to the filter when the block
    // closes.
    filter.SetPages(nullptr);
    // ... and when the filter goes.
  }
  // The storage has gone with the block as well, so neither it nor the filter may leave anything
  // in the folder.
  EXPECT_TRUE(fs::is_empty(temp.Path()));
  for (const std::string &name : RLUtils::TempFiles())
    EXPECT_NE(fs::path(name).parent_path(), temp.Path()) << name;
  RLUtils::TempDir = savedDir;
}

TEST(RichFilter, FailingRunsPassTheErrorOnAndLeaveNoFile) {
  struct Case {
    const char *Name;
    int BadPage; // the page whose picture is damaged, 0 for none
    bool MissingFolder;
    bool FileSizeLimit; // the output cannot be written whole
    bool LongPages;     // the header is written while pages are still to come
  };
  const Case cases[] = {
      {"picture on the first page", 1, false, false, false},
      {"picture on the third of four pages", 3, false, false, false},
      {"picture on the third of four long pages", 3, false, false, true},
      {"file in a folder that does not exist", 0, true, false, false},
      {"long pages into a folder that does not exist", 0, true, false, true},
      {"file that cannot be written whole", 0, false, true, false},
  };
  for (const Case &c : cases) {
    // Output and temporary files go to separate folders, so that a file left behind shows which
    // side forgot it.
    TTempFolder dir, temp;
    std::string savedDir = RLUtils::TempDir;
    RLUtils::TempDir = temp.Path().string() + "/";
    TComponent owner(nullptr);
    TRLGraphicStorage *storage = A4Storage(&owner);
    if (c.LongPages)
      AddLongPages(storage, 2);
    // Long cases already have pages 1 and 2, so i goes on at 3. The case with the size limit gets
    // one short page, which keeps its body file small.
    for (int i = c.LongPages ? 3 : 1; i <= (c.FileSizeLimit ? 1 : 4); ++i) {
      TRLGraphicSurface *page = NewPage();
      AddText(page, {96, 96, 300, 116}, "page " + std::to_string(i));
      // The explicit length of 13 keeps the zero bytes in the damaged data; without it the string
      // would end after three characters.
      if (i == c.BadPage)
        AddImage(page, {0, 0, 50, 50}, "BMP" + std::string("BM\x40\0\0\0damaged", 13));
      storage->Add(page);
    }
    // Makes the storage write its temporary file now, so that it is in the list taken next and is
    // not mistaken for one the failed run left.
    storage->FlushPages();
    std::vector<std::string> listed = RLUtils::TempFiles();
    fs::path file = c.MissingFolder ? dir / "missing" / "out.rtf" : dir / "out.rtf";
    TRLRichFilter filter(nullptr);
    filter.FileName = file.string();
    rlimit old{};
    // Writing past the limit raises SIGXFSZ, which would end the whole test program. Ignored, it
    // lets the write fail with an error the filter can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (c.FileSizeLimit) {
      ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
      // Only the soft limit of the copy is lowered; an ordinary process may raise it again up to
      // the hard limit.
      rlimit small = old;
      // Room for the body file, not for the document.
      small.rlim_cur = 200;
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    // A failed expectation does not leave the test, so the limit and the signal handler are put
    // back in either case, before anything else is written.
    EXPECT_THROW(filter.FilterPages(storage, 1, -1, "", 0), Exception) << c.Name;
    if (c.FileSizeLimit)
      setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(fs::exists(file)) << c.Name;
    // Looks at the whole folder, so a half-written document under another name or a newly made
    // "missing" folder is found too.
    EXPECT_TRUE(fs::is_empty(dir.Path())) << c.Name;
    EXPECT_TRUE(filter.BodyFileName().empty()) << c.Name;
    EXPECT_EQ(RLUtils::TempFiles(), listed) << c.Name;
    // Only the page storage's own file is left in the temporary folder.
    for (const auto &entry : fs::directory_iterator(temp.Path()))
      EXPECT_EQ(entry.path().string(), storage->TempFileName()) << c.Name;

    // The same filter writes the next document.
    if (c.BadPage) {
      // Uses the filter that has just failed, with the same file name, so state left from the
      // broken run would show in the single line expected.
      TRLGraphicStorage *good = A4Storage(&owner);
      TRLGraphicSurface *page = NewPage();
      AddText(page, {96, 96, 300, 116}, "fine");
      good->Add(page);
      filter.FilterPages(good, 1, -1, "", 0);
      EXPECT_EQ(Body(ReadFile(file)).size(), 1u) << c.Name;
    }
    // Put back in every round, as the folder TempDir points to goes away with it.
    RLUtils::TempDir = savedDir;
  }
}

TEST(RichFilter, AnExistingFileIsReplaced) {
  TTempFolder dir;
  fs::path file = dir / "old.rtf";
  // Far longer than the new document, so a file overwritten without being cut would keep a tail of
  // x.
  TestTools::WriteFile(file, std::string(100000, 'x'));
  TRLGraphicSurface *page = NewPage();
  AddText(page, {96, 96, 300, 116}, "new");
  std::string doc = SavePage(page, file);
  EXPECT_EQ(doc.substr(0, 6), "{\\rtf1");
  EXPECT_EQ(doc.find("xxxx"), std::string::npos);
  // The last 7 bytes are the closing "\par}" and its CR LF, which shows that the file ends where
  // the document does.
  EXPECT_EQ(doc.substr(doc.size() - 7), "\\par}\r\n");
}

} // namespace
