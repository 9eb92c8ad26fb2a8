// The HTML writer's documents in a real browser: the DOM headless Chromium
// builds from them, and a screenshot laid against the PDF writer's rendering
// of the same pages, which catches misplaced elements, widths and clips.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <set>

#include "pagemodel/RLMetaFile.h"
#include "pagemodel/RLMetaVCL.h"
#include "pagemodel/RLUtils.h"
#include "platform/system/Files.h"
#include "tests/writers/HtmlTestTools.h"
#include "writers/RLHTMLFilter.h"
#include "writers/RLPDFFilter.h"

using namespace HtmlTestTools;
using PdfTestTools::ReadFile;
using PdfTestTools::TTempFolder;

namespace {

// The object is tied to the page by its constructor argument, so nothing here adds or frees it; a
// caller may go on changing the returned object until the page is filtered. The clear brush keeps
// a background out of the picture, which leaves the glyphs as the only marks a text makes. The 96
// pixels per inch match the scale of the pages, so ten points stand about 13 pixels high.
TRLTextObject *AddText(TRLGraphicSurface &page, TRLMetaRect r, const std::string &text,
                       TRLMetaTextAlignment alignment = RLMetaFile::MetaTextAlignmentLeft,
                       TRLMetaTextFlags flags = 0) {
  auto *t = new TRLTextObject(&page);
  t->BoundsRect = r;
  t->Origin = {r.Left, r.Top};
  t->Text = text;
  t->Alignment = alignment;
  t->TextFlags = flags;
  t->Brush.Style = RLMetaFile::MetaBrushStyleClear;
  t->Font.SetName("Arial");
  t->Font.Size = 10;
  t->Font.PixelsPerInch = 96;
  return t;
}

// Paper sizes are millimetres, while the objects on a page are placed in pixels. The storage is
// handed to owner, which must outlive every use of it; no test deletes it.
TRLGraphicStorage *NewStorage(TComponent *owner, double widthMM, double heightMM) {
  auto *storage = new TRLGraphicStorage(owner);
  storage->SetPaperWidth(widthMM);
  storage->SetPaperHeight(heightMM);
  return storage;
}

// The page takes its pixel size from the storage, so the paper size has to be set first. 210 by
// 297 mm at 96 pixels per inch come to 794 by 1123, the numbers the page boxes are searched for.
TRLGraphicSurface *NewPage(const TRLGraphicStorage &storage) {
  auto *page = new TRLGraphicSurface();
  page->Width = storage.OrientedWidth();
  page->Height = storage.OrientedHeight();
  return page;
}

// Gives a failure message forty bytes of the dump. It cuts bytes and not characters, and from must
// not lie past the end, since substr throws then.
std::string Utf8Of(const std::string &dom, size_t from) { return dom.substr(from, 40); }

TEST(HtmlBrowser, TheDomHoldsThePagesAndTheirTextsAsText) {
  TTempFolder dir;
  TComponent owner(nullptr);
  TRLGraphicStorage *storage = NewStorage(&owner, 210, 297);
  storage->SetTitle("<script>alert(1)</script>");
  // The texts are single-byte Windows-1252: E7 and E3 are accented letters and 80 is the euro
  // sign. There are four texts for three pages, so the last page takes two of them.
  const char *texts[] = {"<script>alert(1)</script>", "a\xE7\xE3o", "N\xFAmero", "\x80 10"};
  for (int i = 1; i <= 3; ++i) {
    TRLGraphicSurface *page = NewPage(*storage);
    AddText(*page, {96, 96, 400, 112}, "Page " + std::to_string(i));
    AddText(*page, {96, 120, 400, 136}, texts[i - 1]);
    if (i == 3)
      AddText(*page, {96, 140, 400, 156}, texts[3]);
    storage->Add(page);
  }
  TRLHTMLFilter filter(nullptr);
  filter.FileName = (dir / "T5.htm").string();
  // The range from 1 to -1 takes in all the pages, as the three boxes counted below confirm.
  filter.FilterPages(storage, 1, -1, "", 0);
  std::string dom = DumpDom(dir / "T5.htm");
  std::regex box("<div style=\"position:relative;width:794px;height:1123px;");
  EXPECT_EQ(
      std::distance(std::sregex_iterator(dom.begin(), dom.end(), box), std::sregex_iterator()), 3)
      << dom;
  size_t p1 = dom.find("Page 1"), p2 = dom.find("Page 2"), p3 = dom.find("Page 3");
  // Asserting the last position alone is enough. A failed find gives npos, the largest size_t, so
  // a missing "Page 1" or "Page 2" fails one of the two order checks that follow.
  ASSERT_NE(p3, std::string::npos) << dom;
  EXPECT_LT(p1, p2);
  EXPECT_LT(p2, p3);
  // The script is text in the title and on the page, never an element.
  EXPECT_EQ(dom.find("<script"), std::string::npos) << dom;
  // The dump is serialised from the DOM, where a text node's "<" is written as an entity. Finding
  // the entity here therefore proves that the browser holds the characters as text.
  EXPECT_NE(dom.find("<title>&lt;script&gt;alert(1)&lt;/script&gt;</title>"), std::string::npos)
      << dom;
  EXPECT_NE(dom.find("<font class=\"f0\">&lt;script&gt;alert(1)&lt;/script&gt;</font>"),
            std::string::npos)
      << dom;
  // The dump is UTF-8, so each single byte of the source text must come back as its sequence: E7
  // as C3 A7, FA as C3 BA, and 80 as the three bytes E2 82 AC.
  EXPECT_NE(dom.find("a\xC3\xA7\xC3\xA3o"), std::string::npos) << Utf8Of(dom, p2);
  EXPECT_NE(dom.find("N\xC3\xBAmero"), std::string::npos) << Utf8Of(dom, p3);
  EXPECT_NE(dom.find("\xE2\x82\xAC 10"), std::string::npos) << Utf8Of(dom, p3);
}

TEST(HtmlBrowser, PageFilesLinkThePageFilesTheirBarsList) {
  TTempFolder dir;
  std::string oldDir = GetCurrentDir();
  // The file name below is bare, so the document lands in the current folder and its links carry
  // no directory. That is what lets the expected sets hold plain names.
  SetCurrentDir(dir.Path().string());
  {
    TComponent owner(nullptr);
    TRLGraphicStorage *storage = NewStorage(&owner, 100, 60);
    for (int i = 1; i <= 3; ++i) {
      TRLGraphicSurface *page = NewPage(*storage);
      AddText(*page, {20, 20, 200, 36}, "Page " + std::to_string(i));
      storage->Add(page);
    }
    TRLHTMLFilter filter(nullptr);
    filter.DocumentStyle = dsOldStyle;
    filter.FileName = "T12.htm";
    filter.FilterPages(storage, 1, -1, "", 0);
  }
  SetCurrentDir(oldDir);
  // The first page keeps the document's name and each later one adds its page number less one, so
  // page 3 is in T122.htm. Each page must link the other two and not itself.
  const char *files[] = {"T12.htm", "T121.htm", "T122.htm"};
  const std::set<std::string> expected[] = {
      {"T121.htm", "T122.htm"}, {"T12.htm", "T122.htm"}, {"T12.htm", "T121.htm"}};
  for (int i = 0; i < 3; ++i) {
    std::string dom = DumpDom(dir / files[i]);
    EXPECT_NE(dom.find("Page " + std::to_string(i + 1)), std::string::npos) << dom;
    std::regex href("<a href=\"([^\"]*)\">");
    // A set, because a bar may lead to one file by several links: on page 2 both the number 3 and
    // the arrows for next and last point to T122.htm.
    std::set<std::string> links;
    for (auto m = std::sregex_iterator(dom.begin(), dom.end(), href); m != std::sregex_iterator();
         ++m)
      links.insert((*m)[1]);
    EXPECT_EQ(links, expected[i]) << files[i];
    for (const std::string &link : links)
      EXPECT_TRUE(fs::exists(dir / link)) << link;
  }
}

// ---------------------------------------------------------------- against the PDF writer

bool Dark(uint32_t rgb) {
  // All three channels must be below 128. Pure red, pure blue, the magenta and the 00AA00 green
  // each have a channel above that, so the coloured blocks never count as ink and only the black
  // text does.
  return ((rgb >> 16) & 255) < 128 && ((rgb >> 8) & 255) < 128 && (rgb & 255) < 128;
}

// Where ink first shows in a band of rows: leftmost column and top row; -1 without ink.
struct Ink {
  int Left = -1, Top = -1, Right = -1;
};

// Pixel is called as pixel(x, y) and answers 0xRRGGBB. The band runs from top up to but not
// including bottom, and all its rows must lie inside the image. Right is the last column with ink,
// so it is inclusive.
template <class Pixel> Ink FindInk(Pixel pixel, int width, int top, int bottom) {
  Ink ink;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < width; ++x)
      if (Dark(pixel(x, y))) {
        if (ink.Left < 0 || x < ink.Left)
          ink.Left = x;
        // Rows are scanned downwards, so the first ink found settles Top for good. Left has to be
        // compared on every row, because a lower row may reach further left.
        if (ink.Top < 0)
          ink.Top = y;
        ink.Right = std::max(ink.Right, x);
      }
  return ink;
}

// Allows each channel to differ by up to 8, which absorbs small rendering differences: 0x05A600 is
// near 0x00AA00, 0x09AA00 is not. The casts to int come before the subtraction, since an unsigned
// difference would wrap round.
bool Near(uint32_t a, uint32_t b) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)) > 8)
      return false;
  return true;
}

TEST(HtmlBrowser, TheScreenshotAgreesWithThePdfRendering) {
  using namespace RLMetaFile;
  TTempFolder dir;
  TComponent owner(nullptr);
  TRLGraphicStorage *storage = NewStorage(&owner, 160, 120);
  TRLGraphicSurface *page = NewPage(*storage);
  const int W = storage->OrientedWidth(), H = storage->OrientedHeight();

  struct Block {
    TRLMetaRect Rect;
    uint32_t Color;
  };
  // Colours are kept as 0xRRGGBB, the form in which both renderings are read back, and are split
  // into bytes only for the brush.
  const Block fills[] = {{{20, 20, 120, 60}, 0xFF0000}, {{140, 20, 240, 60}, 0x0000FF}};
  for (const Block &b : fills) {
    auto *f = new TRLFillRectObject(page);
    f->BoundsRect = b.Rect;
    f->Brush.Color = {static_cast<uint8_t>(b.Color >> 16), static_cast<uint8_t>(b.Color >> 8),
                      static_cast<uint8_t>(b.Color)};
  }
  // A bitmap and an icon from side files, in flat colours.
  TBitmap bitmap(8, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x)
      bitmap.ScanLine(y)[x] = 0x00AA00;
  bitmap.SaveToFile((dir / "side.bmp").string());
  TIcon icon;
  // The 256 entries are the 16 by 16 pixels. The mask is false throughout, which leaves the whole
  // icon opaque, so its full rectangle can be checked for one colour.
  icon.SetImage(16, 16, std::vector<uint32_t>(256, 0xFFAA00), std::vector<bool>(256, false));
  icon.SaveToFile((dir / "side.ico").string());
  TPicture bmpFile, icoFile;
  bmpFile.LoadFromFile((dir / "side.bmp").string());
  icoFile.LoadFromFile((dir / "side.ico").string());
  // The rectangles enlarge the pictures: the 8 by 6 bitmap tenfold to 80 by 60, the 16 by 16 icon
  // twofold to 32 by 32. With flat colours the way a renderer scales cannot change the result.
  const Block pictures[] = {{{260, 20, 340, 80}, 0x00AA00}, {{360, 20, 392, 52}, 0xFFAA00}};
  auto *a = new TRLImageObject(page);
  a->BoundsRect = pictures[0].Rect;
  a->Data = RLMetaVCL::GraphicToImageData(bmpFile.Graphic());
  auto *b = new TRLImageObject(page);
  b->BoundsRect = pictures[1].Rect;
  b->Data = RLMetaVCL::GraphicToImageData(icoFile.Graphic());

  struct Line {
    const char *Name;
    int Top;
    TRLMetaTextAlignment Alignment;
    TRLMetaTextFlags Flags;
  };
  // The lines stand 30 pixels apart because each is later searched from 4 above its top to 22
  // below it: 96 to 121 for the first and 126 to 151 for the second, so no band takes in a
  // neighbour's ink.
  const Line lines[] = {
      {"left", 100, MetaTextAlignmentLeft, 0},
      {"right", 130, MetaTextAlignmentRight, 0},
      {"centre", 160, MetaTextAlignmentCenter, 0},
      {"autosize", 190, MetaTextAlignmentLeft, MetaTextFlagAutoSize},
  };
  for (const Line &l : lines) {
    TRLTextObject *t = AddText(*page, {100, l.Top, 500, l.Top + 16}, "Sales by region (net)",
                               l.Alignment, l.Flags);
    if (l.Flags & MetaTextFlagAutoSize)
      t->BoundsRect.Right = 100 + page->TextWidth(t->Text);
  }
  // Texts cut by clips: centred and right-aligned, longer than their clips.
  struct Clipped {
    const char *Name;
    TRLMetaRect Clip;
    int Top;
    TRLMetaTextAlignment Alignment;
  };
  // Forty W's are roughly 500 pixels wide at this size, so both texts run past both sides of their
  // clips. Neither clip is placed symmetrically in the text's rectangle, so an error in aligning
  // and one in clipping do not hide each other.
  const Clipped clipped[] = {
      {"clipped centre", {200, 225, 300, 250}, 230, MetaTextAlignmentCenter},
      {"clipped right", {380, 265, 460, 290}, 270, MetaTextAlignmentRight},
  };
  // Lies to the right of both clips. The magenta fill put there while a clip is in force must
  // vanish entirely from both renderings.
  const TRLMetaRect outside{520, 230, 560, 260};
  // The order of creation is the order of drawing: the clip holds for the text and the fill made
  // after it and ends at the reset object. Without the reset, the first clip would still be in
  // force when the second is set.
  for (const Clipped &c : clipped) {
    (new TRLSetClipRectObject(page))->BoundsRect = c.Clip;
    AddText(*page, {100, c.Top, 500, c.Top + 16}, std::string(40, 'W'), c.Alignment);
    auto *hidden = new TRLFillRectObject(page);
    hidden->BoundsRect = outside;
    hidden->Brush.Color = {255, 0, 255};
    new TRLResetClipRectObject(page);
  }
  storage->Add(page);

  TRLHTMLFilter html(nullptr);
  html.FileName = (dir / "page.htm").string();
  html.FilterPages(storage, 1, -1, "", 0);
  TRLPDFFilter pdf(nullptr);
  pdf.ImageFormat = ifBitmap;
  pdf.FileName = (dir / "page.pdf").string();
  pdf.FilterPages(storage, 1, -1, "", 0);

  // The body's default margin puts the page box at (8, 8).
  const int margin = 8;
  Shot shot = Screenshot(dir / "page.htm", W + 2 * margin, H + 2 * margin);
  PdfTestTools::Raster raster = PdfTestTools::RenderFirstPage(dir / "page.pdf");
  // These sizes must hold exactly, since the comparison reads the same page coordinates in both
  // images without any scaling.
  ASSERT_EQ(shot.Width, W + 2 * margin);
  ASSERT_EQ(raster.Width, W);
  ASSERT_EQ(raster.Height, H);
  // Both lambdas take page coordinates and answer 0xRRGGBB, so the checks below need not know
  // about the margin or the raster's own colour type.
  auto inHtml = [&](int x, int y) { return shot.At(x + margin, y + margin); };
  auto inPdf = [&](int x, int y) {
    TRLPDFColor c = raster.At(x, y);
    return static_cast<uint32_t>(c.Red << 16 | c.Green << 8 | c.Blue);
  };

  for (const auto *set : {fills, pictures})
    for (int i = 0; i < 2; ++i) {
      // The loop bound of 2 is the length of both arrays, which have decayed to pointers here; a
      // block added to either needs the bound changed as well.
      const Block &blk = set[i];
      // Samples every fifth pixel and keeps two pixels away from the edges, where rounding or
      // smoothing may mix colours.
      for (int y = blk.Rect.Top + 2; y < blk.Rect.Bottom - 2; y += 5)
        for (int x = blk.Rect.Left + 2; x < blk.Rect.Right - 2; x += 5) {
          // A fatal check, so a misplaced block reports its first wrong pixel and not hundreds of
          // them.
          ASSERT_TRUE(Near(inHtml(x, y), blk.Color))
              << std::hex << inHtml(x, y) << " at " << std::dec << x << "," << y;
          ASSERT_TRUE(Near(inPdf(x, y), blk.Color))
              << std::hex << inPdf(x, y) << " at " << std::dec << x << "," << y;
        }
    }

  // The PDF writer sets a right-aligned text the width of a "1" further left
  // than its measured width asks; the HTML box stands where the width puts it.
  page = storage->Pages(0);
  // The page's font is set to that of the texts, so that the "1" is measured at the width it has
  // in them.
  page->Font.SetName("Arial");
  page->Font.SetSize(10);
  const int one = page->TextWidth("1");
  for (const Line &l : lines) {
    Ink h = FindInk(inHtml, W, l.Top - 4, l.Top + 22);
    Ink p = FindInk(inPdf, W, l.Top - 4, l.Top + 22);
    ASSERT_GE(h.Left, 0) << l.Name;
    ASSERT_GE(p.Left, 0) << l.Name;
    if (l.Alignment == MetaTextAlignmentRight && !(l.Flags & MetaTextFlagAutoSize))
      p.Left += one;
    // Two pixels across and three down leave room for two different text renderers, but not for a
    // box placed by the wrong alignment.
    EXPECT_LE(std::abs(h.Left - p.Left), 2) << l.Name << ": html " << h.Left << ", pdf " << p.Left;
    EXPECT_LE(std::abs(h.Top - p.Top), 3) << l.Name << ": html " << h.Top << ", pdf " << p.Top;
  }
  for (const Clipped &c : clipped) {
    for (bool browser : {true, false}) {
      // The band is taller than the clip, 220 to 255 for a clip of 225 to 250, and spans the full
      // width, so ink escaping sideways is found too.
      Ink ink = browser ? FindInk(inHtml, W, c.Top - 10, c.Top + 26)
                        : FindInk(inPdf, W, c.Top - 10, c.Top + 26);
      const char *who = browser ? "html" : "pdf";
      ASSERT_GE(ink.Left, 0) << c.Name << " " << who;
      EXPECT_GE(ink.Left, c.Clip.Left) << c.Name << " " << who;
      EXPECT_LT(ink.Right, c.Clip.Right) << c.Name << " " << who;
      // The text fills its clip from side to side.
      EXPECT_LE(ink.Left, c.Clip.Left + 3) << c.Name << " " << who;
      // The right edge of a clip is exclusive: with 300 the last column allowed is 299, and ink
      // has to reach at least 295. The slack covers the gaps between and inside the letters.
      EXPECT_GE(ink.Right, c.Clip.Right - 5) << c.Name << " " << who;
    }
  }
  // Every pixel is looked at here, unsampled, so even a thin sliver of the hidden fill would show.
  for (int y = outside.Top; y < outside.Bottom; ++y)
    for (int x = outside.Left; x < outside.Right; ++x) {
      ASSERT_FALSE(Near(inHtml(x, y), 0xFF00FF)) << x << "," << y;
      ASSERT_FALSE(Near(inPdf(x, y), 0xFF00FF)) << x << "," << y;
    }
}

} // namespace
