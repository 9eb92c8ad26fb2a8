// Bands printing through a small pager: every band type writes its frame and
// controls at the pager's row, a band is cut across pages (or moved whole),
// a band taller than a page is cut across pages, page-break requests, carbon
// copies of a band block, and the detail grid's cells.
#include <gtest/gtest.h>

#include "pagemodel/RLMetaVCL.h"
#include "tests/engine/ControlTestTools.h"

namespace {

// A control that prints its background, can put an integral text line into
// its band, and notes the order in which controls print.
class TPrintingControl : public TRLCustomControl {
  VLX_CLASS(TPrintingControl, TRLCustomControl)
public:
  explicit TPrintingControl(TComponent *owner) : TRLCustomControl(owner) {}
  // Not owned: the test's vector has to outlive the printing, and null means that nothing is
  // noted.
  std::vector<std::string> *Order = nullptr;
  TRect IntegralText; // in the band's surface; empty: none
  // The base prints first, so the background is already on the surface when the name is noted and
  // the text line is added.
  void PerformPrint() override {
    TRLCustomControl::PerformPrint();
    if (Order)
      Order->push_back(Name());
    if (!IntegralText.IsEmpty()) {
      // The line goes on the parent's surface, not the control's own, so its rows count in the
      // band's coordinates when a cut is looked for. The integral flag forbids a cut through it: a
      // line on rows 50 to 70 pushes a cut at 60 up to 50.
      auto *text = new TRLTextObject(&RequestParentSurface());
      text->BoundsRect = RLMetaVCL::RectToMetaRect(IntegralText);
      text->Text = "line";
      text->TextFlags = RLMetaFile::MetaTextFlagIntegralHeight;
    }
  }
};

// The class information is a function-local static, built at the first call and shared by all
// controls of this class.
const TClassInfo &TPrintingControl::StaticClass() {
  static const TClassInfo info = TClassBuilder<TPrintingControl>("TPrintingControl").Build();
  return info;
}

// The fills of a page, as rectangles, in drawing order.
std::vector<TRect> Fills(const TRLGraphicSurface &page) {
  // Clip and text objects are passed over, and bounds are turned back from metafile units to
  // pixels. Since drawing order is kept, a band's frame comes before the fills of its controls,
  // and tests may compare by index.
  std::vector<TRect> fills;
  for (int i = 0; i < page.ObjectCount(); ++i)
    if (dynamic_cast<const TRLFillRectObject *>(page.Objects(i)))
      fills.push_back(RLMetaVCL::MetaRectToRect(page.Objects(i)->BoundsRect));
  return fills;
}

// The form is the owner given to the pager, bands and controls, so the plain pointers here are
// valid only while the form lives. Each test gets a fresh form and pager, but cases looped inside
// one test share them and must reset the pager's counters and pages themselves.
class BandPrint : public ::testing::Test {
protected:
  TOwned<TControlTestForm> form{new TControlTestForm(nullptr)};
  TTestPager *pager = nullptr;

  void SetUp() override {
    pager = new TTestPager(form.get());
    pager->SetName("Report1");
  }
  TRLBand *Band(TRLBandType type, int height, TColor color = clYellow) {
    TRLBand *b = NewBand(form.get(), pager, type);
    b->SetHeight(height);
    b->SetColor(color);
    return b;
  }
  // The bounds are relative to the parent, which may be null when a test sets it later.
  TPrintingControl *Control(TRLCustomSite *parent, TRect bounds, TColor color = clRed) {
    auto *c = NewChild<TPrintingControl>(form.get(), parent, bounds);
    c->SetColor(color);
    return c;
  }
  // Opens the first page, prints the bands in order and closes the last page.
  void Run(const std::vector<TRLCustomBand *> &bands) {
    // Pages are appended, not replaced: a second call without clearing Pages leaves its first page
    // at index 1.
    pager->BeginPage();
    for (TRLCustomBand *b : bands)
      pager->PrintBand(*b);
    pager->EndPage();
  }
};

TEST_F(BandPrint, EveryBandTypeWritesItsFrameAndControlsAtThePagerRow) {
  // Walks the enumerators by number, so btHeader must stay the first band type, btFooter the last,
  // and the values between them without gaps.
  for (int t = btHeader; t <= btFooter; ++t) {
    auto type = static_cast<TRLBandType>(t);
    SCOPED_TRACE(RLReport::BandTypeInfo().Name(type));
    pager->Pages.clear();
    TRLBand *band = Band(type, 30);
    Control(band, Rect(10, 5, 50, 15));
    // A start row of 40 tells the current row apart from both the page's top at 0 and the footer
    // row at 300.
    pager->HeaderRows = 40;
    Run({band});
    ASSERT_EQ(pager->Pages.size(), 1u);
    std::vector<TRect> fills = Fills(*pager->Pages[0]);
    // A footer goes to the footer row; every other band to the current row.
    int top = type == btFooter ? 300 : 40;
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0], Rect(0, top, 200, top + 30));
    // The control's place in the band is added to the band's row: rows 5 to 15 become 45 to 55, or
    // 305 to 315 in a footer.
    EXPECT_EQ(fills[1], Rect(10, top + 5, 50, top + 15));
    EXPECT_EQ(pager->RelativePagerRow, top + 30);
    // Details and summaries count as data, but only details count towards DetailsInSurface. The
    // pager is shared by all the types, so an expected 1 or 0 also shows that the counters start
    // again with each run.
    int data = type == btDetail || type == btSummary ? 1 : 0;
    EXPECT_EQ(pager->DataBandPrinted, data);
    EXPECT_EQ(pager->DetailsInSurface, type == btDetail ? 1 : 0);
    band->Free();
  }
}

TEST_F(BandPrint, ChildrenPrintInCreationOrderAndPanelsNest) {
  TRLBand *band = Band(btDetail, 60);
  std::vector<std::string> order;
  // Created before the panel but without a parent, so that creation order and the order of joining
  // the band differ.
  TPrintingControl *first = Control(nullptr, Rect(0, 0, 10, 10));
  first->SetName("First");
  auto *panel = new TRLPanel(form.get());
  panel->SetName("Panel");
  panel->SetParent(band);
  panel->SetBounds(100, 20, 50, 30);
  panel->SetColor(clBlue);
  TPrintingControl *inner = Control(panel, Rect(5, 5, 15, 15));
  inner->SetName("Inner");
  TPrintingControl *second = Control(band, Rect(20, 0, 30, 10));
  second->SetName("Second");
  // Given its parent last, the first control still prints first.
  first->SetParent(band);
  for (TPrintingControl *c : {first, second, inner})
    c->Order = &order;
  Run({band});
  // Inner comes before Second because a panel prints its own children before the next sibling has
  // its turn. The panel itself is no TPrintingControl and leaves no name.
  EXPECT_EQ(order, (std::vector<std::string>{"First", "Inner", "Second"}));
  std::vector<TRect> fills = Fills(*pager->Pages.at(0));
  // The panel's frame and its control sit at the panel's place in the band.
  EXPECT_NE(std::find(fills.begin(), fills.end(), Rect(100, 20, 150, 50)), fills.end());
  EXPECT_NE(std::find(fills.begin(), fills.end(), Rect(105, 25, 115, 35)), fills.end());
}

TEST_F(BandPrint, ARefusedControlDoesNotPrintAndHearsNoAfterPrint) {
  TRLBand *band = Band(btDetail, 20, clWhite);
  // A transparent band writes no fill, so whatever fill is found belongs to the control.
  band->SetTransparent(true);
  TPrintingControl *c = Control(band, Rect(0, 0, 10, 10));
  bool after = false;
  c->AfterPrint.Set("After", [&](TObject *) { after = true; });
  c->BeforePrint.Set("Before", [](TObject *, bool &printIt) { printIt = false; });
  Run({band});
  EXPECT_TRUE(Fills(*pager->Pages.at(0)).empty());
  EXPECT_FALSE(after);
  // Only the refusal is removed. The AfterPrint handler is still set, so the second run must reach
  // it.
  c->BeforePrint.Clear();
  Run({band});
  EXPECT_EQ(Fills(*pager->Pages.at(1)).size(), 1u);
  EXPECT_TRUE(after);
}

TEST_F(BandPrint, ABandIsCutWhereItStopsFitting) {
  // The page ends at row 300 and the filler takes 240, which leaves 60 rows for a band of 100. The
  // slices are 60 and 40 at the limit, 50 and 50 when a text on rows 50 to 70 straddles it, and 0
  // and 100 when the band must stay whole.
  struct Case {
    const char *Name;
    bool IntegralHeight;
    TRect Text; // an integral text line in the band
    int FirstSlice;
  } cases[] = {
      {"cut at the limit", false, TRect{}, 60},
      {"cut above an integral text", false, Rect(0, 50, 100, 70), 50},
      {"moved whole", true, TRect{}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    pager->Pages.clear();
    pager->Breaks = 0;
    TRLBand *filler = Band(btDetail, 240, clWhite);
    TRLBand *band = Band(btDetail, 100);
    band->IntegralHeight = c.IntegralHeight;
    TPrintingControl *ctl = Control(band, Rect(0, 0, 10, 100));
    ctl->IntegralText = c.Text;
    Run({filler, band});
    ASSERT_EQ(pager->Pages.size(), 2u);
    const TRLGraphicSurface &p1 = *pager->Pages[0], &p2 = *pager->Pages[1];
    int rest = 100 - c.FirstSlice;
    if (c.FirstSlice > 0) {
      // Each slice shows its own part of the band's frame, clipped to the slice.
      int clips = 0; // the frame's and the copy's
      for (int i = 0; i < p1.ObjectCount(); ++i)
        if (dynamic_cast<const TRLSetClipRectObject *>(p1.Objects(i)) &&
            RLMetaVCL::MetaRectToRect(p1.Objects(i)->BoundsRect) ==
                Rect(0, 240, 200, 240 + c.FirstSlice))
          ++clips;
      EXPECT_EQ(clips, 2);
      // The fill itself is not shortened: page one holds the full frame, rows 240 to 340, and only
      // the clip rectangle ends it at the page's limit.
      std::vector<TRect> f1 = Fills(p1);
      EXPECT_NE(std::find(f1.begin(), f1.end(), Rect(0, 240, 200, 340)), f1.end());
    }
    // On page two the frame starts above the page by the rows already printed. After a slice of 60
    // it spans -60 to 40, so its remaining 40 rows show.
    std::vector<TRect> f2 = Fills(p2);
    EXPECT_NE(std::find(f2.begin(), f2.end(), Rect(0, -c.FirstSlice, 200, 100 - c.FirstSlice)),
              f2.end());
    EXPECT_EQ(pager->RelativePagerRow, rest);
    EXPECT_EQ(pager->Breaks, 1);
    filler->Free();
    band->Free();
  }
}

// No page can hold 500 rows, so even a band with IntegralHeight is cut. From row 20 the first
// slice has 280 rows and the other 220 end at row 240 of page two; after 10 rows of data the
// slices are 270 and 230, ending at 250.
TEST_F(BandPrint, ABandTallerThanAPageIsCutAcrossPages) {
  struct Case {
    const char *Name;
    bool IntegralHeight;
    bool DataBefore;
    int FirstTop; // where the band starts on the first page
  } cases[] = {
      {"integral, on a page with only headers", true, false, 20},
      {"integral, after data: cut from there on", true, true, 30},
      {"cut at the limit, with no free row above its text", false, false, 20},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    pager->Pages.clear();
    pager->Breaks = 0;
    pager->HeaderRows = 20;
    std::vector<TRLCustomBand *> bands;
    if (c.DataBefore)
      bands.push_back(Band(btDetail, 10, clWhite));
    TRLBand *tall = Band(btDetail, 500);
    tall->IntegralHeight = c.IntegralHeight;
    // A text line that no cut may split leaves no row free to cut at.
    Control(tall, Rect(0, 0, 10, 500))->IntegralText =
        c.IntegralHeight ? TRect{} : Rect(0, 0, 10, 500);
    bands.push_back(tall);
    Run(bands);
    ASSERT_EQ(pager->Pages.size(), 2u);
    EXPECT_EQ(pager->Breaks, 1);
    // The band's frame, shifted up by what went before, is clipped to each slice.
    int firstSlice = 300 - c.FirstTop;
    std::vector<TRect> clips[2];
    for (int p = 0; p < 2; ++p)
      for (int i = 0; i < pager->Pages[p]->ObjectCount(); ++i)
        if (dynamic_cast<const TRLSetClipRectObject *>(pager->Pages[p]->Objects(i)))
          clips[p].push_back(RLMetaVCL::MetaRectToRect(pager->Pages[p]->Objects(i)->BoundsRect));
    ASSERT_FALSE(clips[0].empty());
    ASSERT_FALSE(clips[1].empty());
    // The tall band prints last, so the last clip on each page is its own, whatever the band
    // before it added.
    EXPECT_EQ(clips[0].back(), Rect(0, c.FirstTop, 200, 300));
    EXPECT_EQ(clips[1].back(), Rect(0, 20, 200, 20 + 500 - firstSlice));
    EXPECT_EQ(pager->RelativePagerRow, 20 + 500 - firstSlice);
    for (TRLCustomBand *b : bands)
      b->Free();
  }
}

TEST_F(BandPrint, PageBreakRequests) {
  {
    SCOPED_TRACE("before print at the top of a page");
    TRLBand *band = Band(btDetail, 10);
    band->PageBreaking = pbBeforePrint;
    Run({band});
    EXPECT_EQ(pager->Breaks, 0);
    pager->Pages.clear();
    // The first band stands at the top of the page and needs no break; the second finds rows used
    // above it and causes the only one.
    Run({band, band});
    EXPECT_EQ(pager->Breaks, 1);
    band->Free();
  }
  {
    SCOPED_TRACE("after print asks the report for a new page");
    pager->Breaks = 0;
    TRLBand *band = Band(btDetail, 10);
    band->PageBreaking = pbAfterPrint;
    TRLBand *next = Band(btDetail, 10);
    Run({band, next});
    EXPECT_EQ(pager->Breaks, 1);
    band->Free();
    next->Free();
  }
  {
    SCOPED_TRACE("at most MaxBands details on a page");
    pager->Breaks = 0;
    pager->MaxBands = 2;
    TRLBand *band = Band(btDetail, 10);
    // Five details at two to a page fall as 2, 2 and 1, which takes two breaks.
    Run({band, band, band, band, band});
    EXPECT_EQ(pager->Breaks, 2);
    // Zero lifts the limit again, so the next block's breaks come from height alone.
    pager->MaxBands = 0;
    band->Free();
  }
  {
    SCOPED_TRACE("a detail that fits nowhere but the next page goes there before printing");
    pager->Breaks = 0;
    TRLBand *first = Band(btDetail, 250);
    TRLBand *second = Band(btDetail, 100);
    Run({first, second});
    EXPECT_EQ(pager->Breaks, 1);
    // 250 + 100 passes the limit of 300. Row 100 shows that the second band moved whole; a cut at
    // the limit would have left 50 rows and ended at row 50.
    EXPECT_EQ(pager->RelativePagerRow, 100);
    first->Free();
    second->Free();
  }
}

TEST_F(BandPrint, CarbonCopiesAreSharedByABandBlock) {
  TRLBand *a = Band(btDetail, 10), *b = Band(btDetail, 10), *c = Band(btDetail, 10);
  a->SetGroupIndex(2);
  b->SetGroupIndex(2);
  // Setting the copies on one member changes the whole block, and a band that joins later takes
  // over the block's number.
  a->SetCarbonCopies(3);
  EXPECT_EQ(b->CarbonCopies(), 3);
  EXPECT_EQ(c->CarbonCopies(), 1);
  c->SetGroupIndex(2);
  EXPECT_EQ(c->CarbonCopies(), 3);
  // A negative index becomes 0, which takes the band out of the block. Its later change to 0
  // copies, raised to 1, therefore leaves the block's 3 alone.
  c->SetGroupIndex(-4);
  EXPECT_EQ(c->GroupIndex(), 0);
  c->SetCarbonCopies(0);
  EXPECT_EQ(c->CarbonCopies(), 1);
  EXPECT_EQ(a->CarbonCopies(), 3);
}

TEST_F(BandPrint, TheDetailGridFillsItsCells) {
  // A width of 180 in three columns gives cells of 60, and a limit of 250 has room for two rows of
  // 100, so a page holds six records. Filling in rows, five records take three cells and then two;
  // filling in columns, records go down two at a time and the seventh opens page two.
  struct Case {
    TRLDetailGridOrganization Organization;
    int Records;
    // The top-left corner of each record's cell, by page.
    std::vector<std::vector<TPoint>> Cells;
  } cases[] = {
      {goInRows, 5, {{{0, 0}, {60, 0}, {120, 0}, {0, 100}, {60, 100}}}},
      {goInColumns,
       8,
       {{{0, 0}, {0, 100}, {60, 0}, {60, 100}, {120, 0}, {120, 100}}, {{0, 0}, {0, 100}}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Organization);
    pager->Pages.clear();
    pager->DetailLimit = 250;
    pager->SetWidth(180);
    auto *grid = new TRLDetailGrid(form.get());
    grid->SetParent(pager);
    grid->SetBounds(0, 0, 180, 100);
    grid->SetColCount(3);
    grid->Organization = c.Organization;
    grid->SetColor(clAqua);
    grid->Initialize();
    pager->BeginPage();
    for (int i = 0; i < c.Records; ++i)
      pager->PrintBand(*grid);
    pager->EndPage();
    ASSERT_EQ(pager->Pages.size(), c.Cells.size());
    for (size_t p = 0; p < c.Cells.size(); ++p) {
      // Each record must leave exactly one fill, in printing order, so the index of a fill is the
      // index of its record on that page.
      std::vector<TRect> fills = Fills(*pager->Pages[p]);
      ASSERT_EQ(fills.size(), c.Cells[p].size());
      for (size_t i = 0; i < fills.size(); ++i)
        EXPECT_EQ(fills[i], Rect(c.Cells[p][i].X, c.Cells[p][i].Y, c.Cells[p][i].X + 60,
                                 c.Cells[p][i].Y + 100))
            << "page " << p << " record " << i;
    }
    grid->Free();
  }
}

TEST_F(BandPrint, GridCellsInMillimetres) {
  auto *grid = new TRLDetailGrid(form.get());
  grid->SetParent(pager);
  grid->SetBounds(0, 0, 200, 40);
  grid->SetColCount(3);
  grid->SetColSpacing(5);                                     // 19 pixels
  // Column 1 starts after one cell and one gap, 54 + 19 = 73. Row 2 starts at 2 * 40 = 80, as rows
  // have no gap.
  EXPECT_EQ(grid->GetCellRect(1, 2), Rect(73, 80, 127, 120)); // (200 - 38) / 3 = 54
  grid->SetColWidth(20);                                      // 76 pixels
  // A set width replaces the division of the grid's width: column 2 starts at 2 * (76 + 19) = 190
  // and may run past the grid's own 200 pixels.
  EXPECT_EQ(grid->GetCellRect(2, 0), Rect(190, 0, 266, 40));
  EXPECT_EQ(grid->CalcFrameRect(), Rect(0, 0, 76, 40));
  EXPECT_EQ(grid->GetBandTypeName(), "DetailGrid");
}

} // namespace

namespace {

TEST_F(BandPrint, ASiteFrameDrawsItsGradientThenHandsItsClientToOnDraw) {
  TRLBand *band = Band(btDetail, 50, clWhite);
  band->SetTransparent(true);
  auto *panel = new TRLPanel(form.get());
  panel->SetParent(band);
  panel->SetBounds(10, 5, 40, 20);
  panel->SetColor(clBlack);
  for (const char *m : {"LeftMargin", "TopMargin"})
    SetFloatProp(*panel->Margins(), m, 1); // 4 pixels
  panel->Degrade()->SetDirection(ddHorizontal);
  panel->Degrade()->SetOppositeColor(clWhite);
  panel->Degrade()->SetGranularity(10);
  TRect drawn;
  TRLGraphicSurface *drawnOn = nullptr;
  // The handler writes to locals of this test, so the values are checked only after the run, while
  // both are still in scope.
  panel->OnDraw.Set("Draw", [&](TObject *sender, TRLGraphicSurface *s, TRect r) {
    EXPECT_EQ(sender, panel);
    drawnOn = s;
    drawn = r;
  });
  Run({band});
  EXPECT_EQ(drawnOn, &band->Surface());
  // The client rectangle (4, 4, 40, 20) moved by the border rectangle's corner (14, 9).
  EXPECT_EQ(drawn, Rect(18, 13, 54, 29));
  // Four strips of 10 pixels from black towards white instead of one fill.
  std::vector<TRect> fills = Fills(*pager->Pages.at(0));
  EXPECT_EQ(fills, (std::vector<TRect>{Rect(10, 5, 20, 25), Rect(20, 5, 30, 25),
                                       Rect(30, 5, 40, 25), Rect(40, 5, 50, 25)}));
}

TEST_F(BandPrint, BandSetsCountTheirOpeningsIntoTheCurrentPage) {
  TRLBand *band = Band(btDetail, 10);
  EXPECT_EQ(band->BandSetCount(), 0);
  // The page is opened and closed by hand here because the count has to be read while it is open;
  // closing the page sets it back to 0.
  pager->BeginPage();
  pager->PrintBand(*band);
  EXPECT_TRUE(band->IsFirstBandSet());
  pager->PrintBand(*band);
  EXPECT_EQ(band->BandSetCount(), 2);
  EXPECT_FALSE(band->IsFirstBandSet());
  pager->EndPage();
  EXPECT_EQ(band->BandSetCount(), 0);
}

} // namespace

namespace {

TEST_F(BandPrint, SizesChangedWhilePrintingLastOnlyForThatPrint) {
  TRLBand *band = Band(btDetail, 30);
  auto *memo = new TSizedControl(form.get());
  memo->SetParent(band);
  memo->SetBounds(0, 0, 50, 20);
  memo->Behavior = {beSiteExpander};
  // The memo grows from 20 to 60 rows in its own BeforePrint, and as a site expander it takes the
  // band along by the same 40, from 30 to 70. Both designed sizes must be back after the run, or
  // the next record would start from the grown ones.
  memo->BeforePrint.Set("Grow", [memo](TObject *, bool &) {
    memo->SetAutoSize(true);
    memo->SetContent(50, 60);
  });
  Run({band});
  std::vector<TRect> fills = Fills(*pager->Pages.at(0));
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[0], Rect(0, 0, 200, 70)); // the band grew with its memo
  EXPECT_EQ(fills[1], Rect(0, 0, 50, 60));
  EXPECT_EQ(band->Height(), 30);
  EXPECT_EQ(memo->BoundsRect(), Rect(0, 0, 50, 20));
}

TEST_F(BandPrint, PrintInsetsAddUpOverTheEnclosingPagers) {
  for (const char *m : {"LeftMargin", "TopMargin"})
    SetFloatProp(*pager->Margins(), m, 1); // 4 pixels
  TRLBand *band = Band(btDetail, 30);
  FrameAllSides(*band, 2);
  pager->MarkPrintPosition();
  band->MarkPrintPosition();
  // These rectangles hold four separate widths, left, top, right and bottom, not corners. The
  // band's own frame gives 2 on each side; the total adds the pager's margins of 4 at the left and
  // top only, so 6, 6, 2, 2.
  EXPECT_EQ(band->PrintInsets(), Rect(2, 2, 2, 2));
  EXPECT_EQ(band->TotalPrintInsets(), Rect(6, 6, 2, 2));
}

} // namespace
