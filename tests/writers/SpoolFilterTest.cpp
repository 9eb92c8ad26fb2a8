// The print filter over a printer in memory: the sheet's rectangle and scale,
// printer documents per paper, drawing with its one-pixel and parity rules,
// clipping, pictures in 256 colours, job titles and the print fallback.
#include <gtest/gtest.h>

#include <cmath>

#include "pagemodel/RLMetaFile.h"
#include "pagemodel/RLPrinters.h"
#include "pagemodel/RLUtils.h"
#include "platform/graphics/ImageCodecs.h"
#include "tests/MemoryPrinter.h"
#include "writers/RLSpoolFilter.h"

namespace {

using namespace RLMetaFile;

// Puts a memory printer in place of the process's printer for one test.
class SpoolFilter : public testing::Test {
protected:
  void SetUp() override {
    auto printer = std::make_unique<TMemoryPrinter>();
    system = printer.get();
    system->Installed = {{"Memory", {}}};
    system->TurnInLandscape = true;
    Printers::SetPrinter(std::move(printer));
    RLPrinters::FreeRLPrinter();
  }
  void TearDown() override {
    RLSpoolFilter::FreeSpoolFilter();
    Printers::SetPrinter(std::make_unique<TNoPrinter>());
    RLPrinters::FreeRLPrinter();
  }
  // An A4 sheet at dpi with margins all round.
  void Sheet(int dpi, int margin) {
    int w = int(std::lround(210 * dpi / 25.4)), h = int(std::lround(297 * dpi / 25.4));
    system->Caps = {dpi, dpi, w, h, margin, margin, w - 2 * margin, h - 2 * margin};
  }
  // A page of A4 paper, 96 pixels to the inch, in the orientation given.
  TRLGraphicSurface *Page(uint8_t orientation = MetaOrientationPortrait) {
    auto *page = new TRLGraphicSurface();
    page->SetOrientation(orientation);
    page->SetPaperWidth(210);
    page->SetPaperHeight(297);
    bool portrait = orientation == MetaOrientationPortrait;
    page->Width = portrait ? 794 : 1123;
    page->Height = portrait ? 1123 : 794;
    storage->Add(page);
    return page;
  }
  // Another run: no pages, the storage's paper A4 portrait, nothing printed yet.
  void Clear() {
    storage->Clear();
    storage->SetOrientation(MetaOrientationPortrait);
    storage->SetPaperWidth(210);
    storage->SetPaperHeight(297);
    system->Documents.clear();
  }
  void Print() { RLSpoolFilter::SpoolFilter().FilterPages(storage, 1, -1, "", 0); }
  static void Fill(TRLGraphicSurface *page, TRect r, TColor color) {
    page->Brush.Style = bsSolid;
    page->Brush.Color = color;
    page->FillRect(r);
  }

  TMemoryPrinter *system = nullptr;
  TComponent owner{nullptr}; // keeps the storage alive between runs
  TRLGraphicStorage *storage = [this] {
    auto *s = new TRLGraphicStorage(&owner);
    s->SetOrientation(MetaOrientationPortrait);
    s->SetPaperWidth(210);
    s->SetPaperHeight(297);
    return s;
  }();
};

TEST_F(SpoolFilter, TheSheetInPrinterPixelsAndTheScale) {
  Sheet(600, 100);
  TRLGraphicSurface *page = Page();
  Fill(page, {100, 100, 101, 101}, clBlack);
  Print();
  TRLSpoolFilter &filter = RLSpoolFilter::SpoolFilter();
  EXPECT_EQ(filter.PageRect, (TRect{-100, -100, 4861, 6916}));
  // x = 100 maps to round(100 * 4961 / 794) - 100 = 525, y = 100 likewise.
  const TBitmap &printed = system->LastPage();
  EXPECT_EQ(printed.ScanLine(525)[525], 0u);
  EXPECT_EQ(printed.ScanLine(525)[524], 0xFFFFFFu);
  EXPECT_EQ(printed.ScanLine(524)[525], 0xFFFFFFu);
  EXPECT_TRUE(filter.DocumentOpen); // stays set after the run

  Clear();
  storage->SetOrientation(MetaOrientationLandscape);
  Page(MetaOrientationLandscape);
  Print();
  EXPECT_EQ(filter.PageRect, (TRect{-100, -100, 6916, 4861}));
}

TEST_F(SpoolFilter, ANewDocumentForEachChangeOfPaperWithoutBlankSheets) {
  Sheet(30, 3);
  struct Case {
    std::vector<uint8_t> pages;
    std::vector<int> documents; // pages of each printer document
  };
  const uint8_t P = MetaOrientationPortrait, L = MetaOrientationLandscape;
  const Case cases[] = {
      {{P, P, L}, {2, 1}},
      {{P, L, P}, {1, 1, 1}},
      {{P, P, P}, {3}},
      {{P, L, L, P, P}, {1, 2, 2}},
  };
  for (const Case &c : cases) {
    Clear();
    for (uint8_t orientation : c.pages)
      Page(orientation);
    Print();
    ASSERT_EQ(system->Documents.size(), c.documents.size());
    for (size_t i = 0; i < c.documents.size(); ++i) {
      const TMemoryPrinter::TDocument &doc = system->Documents[i];
      EXPECT_EQ(doc.Pages, c.documents[i]) << "document " << i;
      EXPECT_TRUE(doc.Ended);
      EXPECT_EQ(doc.Mode.PaperSize, 9); // A4
    }
    EXPECT_EQ(system->Documents[1 % c.documents.size()].Orientation,
              c.documents.size() > 1 ? TPrinterOrientation::Landscape
                                     : TPrinterOrientation::Portrait);
  }
}

TEST_F(SpoolFilter, DrawingRulesAndClipping) {
  Sheet(96, 10); // one printer pixel per page pixel, 10 pixels of margin
  system->KeepPixels = true;
  TRLGraphicSurface *first = Page();
  Fill(first, {50, 50, 50, 80}, clBlack); // no width: a hair line
  first->SetClipRect({100, 100, 200, 200});
  Fill(first, {150, 150, 300, 300}, clRed);
  first->ResetClipRect();
  Fill(first, {300, 300, 320, 320}, clBlue);
  first->SetClipRect({0, 0, 20, 20}); // never reset on this page
  TRLGraphicSurface *second = Page();
  new TRLResetClipRectObject(second); // nothing to reset: ignored
  Fill(second, {400, 400, 450, 450}, clLime);
  Print();
  ASSERT_EQ(system->Documents.size(), 1u);
  ASSERT_EQ(system->Documents[0].Pixels.size(), 2u);
  auto at = [&](int page, int x, int y) { return system->Pixel(0, page, x - 10, y - 10); };
  EXPECT_EQ(at(0, 50, 60), 0x000000u);
  EXPECT_EQ(at(0, 51, 60), 0xFFFFFFu);
  EXPECT_EQ(at(0, 49, 60), 0xFFFFFFu);
  EXPECT_EQ(at(0, 160, 160), 0xFF0000u);
  EXPECT_EQ(at(0, 250, 250), 0xFFFFFFu); // outside the clip
  EXPECT_EQ(at(0, 310, 310), 0x0000FFu); // clipped to the page again
  EXPECT_EQ(at(1, 420, 420), 0x00FF00u); // the next page starts unclipped
}

TEST_F(SpoolFilter, PicturesWithParityAndIn256Colours) {
  Sheet(96, 10);
  system->KeepPixels = true;
  TRLGraphicSurface *page = Page();
  TRLBitmap stripe(10, 1);
  for (int x = 0; x < 10; ++x)
    stripe.ScanLine(0)[x] = 0xFF0000;
  page->StretchDraw({100, 100, 725, 110}, &stripe, true);
  // More colours than a palette holds: the printed ones are the reduction's.
  TRLBitmap shades(20, 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x)
      shades.ScanLine(y)[x] = uint32_t(x * 12) << 16 | uint32_t(y * 12) << 8 | 0x37;
  page->StretchDraw({100, 200, 120, 220}, &shades);
  TRLBitmap empty(0, 5);
  page->StretchDraw({100, 300, 200, 310}, &empty, true);
  Print();
  auto at = [&](int x, int y) { return system->Pixel(0, 0, x - 10, y - 10); };
  // 625 printer pixels for a picture 10 wide: 62 x 10 + 1 = 621.
  EXPECT_EQ(at(100, 105), 0xFF0000u);
  EXPECT_EQ(at(720, 105), 0xFF0000u);
  EXPECT_EQ(at(721, 105), 0xFFFFFFu);
  const TRLBitmap &pixels = shades;
  ImageCodecs::TIndexedImage reduced = ImageCodecs::ReduceTo8Bits(20, 20, pixels.ScanLine(0), 20);
  for (auto [x, y] : {std::pair{0, 0}, {7, 3}, {19, 19}}) {
    uint32_t want = reduced.Palette[reduced.Indices[y * 20 + x]];
    EXPECT_EQ(at(100 + x, 200 + y), want) << x << "," << y;
  }
  EXPECT_NE(at(107, 203), shades.ScanLine(3)[7]);
  EXPECT_EQ(at(150, 305), 0xFFFFFFu);
}

TEST_F(SpoolFilter, JobTitles) {
  Sheet(30, 3);
  Page();
  struct Case {
    std::string jobTitle, title, printed;
  } const cases[] = {
      {"Job", "Report", "Job"},
      {"", "Report", "Report"},
      {"", "", "Sem t\xEDtulo"},
  };
  for (const Case &c : cases) {
    system->Documents.clear();
    storage->SetJobTitle(c.jobTitle);
    storage->SetTitle(c.title);
    Print();
    ASSERT_EQ(system->Documents.size(), 1u);
    EXPECT_EQ(system->Documents[0].Title, c.printed);
  }
}

TEST_F(SpoolFilter, ThePrintFallbackOnceRegistered) {
  Page();
  RLSpoolFilter::RegisterSpoolFilter();
  EXPECT_EQ(RLFilters::PrintFilter(), &RLSpoolFilter::SpoolFilter());
  Sheet(30, 3);
  RLFilters::FilterPages(storage, nullptr, 1, -1, "", 0);
  EXPECT_EQ(system->Documents.size(), 1u);
  // Without a printer, starting the document fails with the platform's error.
  Printers::SetPrinter(std::make_unique<TNoPrinter>());
  RLPrinters::FreeRLPrinter();
  try {
    RLFilters::FilterPages(storage, nullptr, 1, -1, "", 0);
    ADD_FAILURE() << "printed without a printer";
  } catch (const EPrinter &e) {
    EXPECT_EQ(e.Message, "There is no default printer currently selected");
  }
  RLFilters::RegisterPrintFallback(nullptr);
}

} // namespace
