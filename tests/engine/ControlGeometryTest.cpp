// How a control keeps its bounds: auto size by alignment and layout, holders,
// the alignment switch, anchors, parent expansion, client rectangles, and the
// state flags that guard these operations.
#include <gtest/gtest.h>

#include "tests/engine/ControlTestTools.h"

namespace {

// The helpers take a position and a size, while the expectations are mostly written as Rect with
// left, top, right and bottom. Bounds(10, 20, 30, 40) is thus the same as Rect(10, 20, 40, 60).
class ControlGeometry : public ::testing::Test {
protected:
  TOwned<TControlTestForm> form{new TControlTestForm(nullptr)};

  // With no parent given, the control is owned by the form but sits on no site.
  TRLPanel *Panel(int l, int t, int w, int h, TComponent *parent = nullptr) {
    return NewChild<TRLPanel>(form.get(), parent, Bounds(l, t, w, h));
  }
  TSizedControl *Sized(TComponent *parent, int l, int t, int w, int h) {
    return NewChild<TSizedControl>(form.get(), parent, Bounds(l, t, w, h));
  }
};

// The edge named by the alignment stays put while the size changes. Right-justified content 60
// wide keeps the right edge at 140, so the left becomes 80. Centered content of 59 is rounded to
// 60, and the 20 extra are split evenly: 90 to 150.
TEST_F(ControlGeometry, AutoSizeKeepsTheEdgeOfItsAlignmentAndLayout) {
  struct Case {
    TRLTextAlignment Alignment;
    TRLTextLayout Layout;
    int ContentW, ContentH;
    TRect Expected; // from (100, 50, 40 x 20)
  } cases[] = {
      {taLeftJustify, tlTop, 60, 30, Rect(100, 50, 160, 80)},
      {taJustify, tlTop, 10, 10, Rect(100, 50, 110, 60)},
      {taRightJustify, tlTop, 60, 20, Rect(80, 50, 140, 70)},
      {taCenter, tlTop, 59, 20, Rect(90, 50, 150, 70)}, // width rounded up to 60
      {taCenter, tlTop, 20, 20, Rect(110, 50, 130, 70)},
      {taLeftJustify, tlBottom, 40, 30, Rect(100, 40, 140, 70)},
      {taLeftJustify, tlCenter, 40, 9, Rect(100, 55, 140, 65)}, // height rounded up to 10
      {taLeftJustify, tlJustify, 70, 70, Rect(100, 50, 170, 120)},
  };
  TRLPanel *site = Panel(0, 0, 400, 400);
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.Alignment << "/" << c.Layout);
    TSizedControl *label = Sized(site, 100, 50, 40, 20);
    label->SetAlignment(c.Alignment);
    label->SetLayout(c.Layout);
    // The content fields are assigned directly and nothing is resized yet. Switching AutoSize on
    // last applies alignment, layout and content in one step from the known starting bounds.
    label->ContentWidth = c.ContentW;
    label->ContentHeight = c.ContentH;
    label->SetAutoSize(true);
    EXPECT_EQ(label->BoundsRect(), c.Expected);
  }
}

TEST_F(ControlGeometry, WithAutoSizeOffTheBoundsStay) {
  TSizedControl *c = Sized(nullptr, 5, 5, 40, 20);
  c->SetContent(90, 90);
  EXPECT_EQ(c->BoundsRect(), Rect(5, 5, 45, 25));
}

// Runs every hold style twice: once when the holder is attached, and once after the holder has
// moved.
TEST_F(ControlGeometry, HoldersByStyle) {
  struct Case {
    TRLHoldStyle Style;
    TRect Expected;
  } cases[] = {
      // The holder sits at (30, 10) 50 x 15 in a panel at (20, 40); the held
      // control starts at (5, 7) 10 x 6 in another panel at (100, 100), so an
      // offset of (55, 57) between them is recorded.
      {hsAsColumn, Rect(-50, 7, 0, 13)},  {hsHorizontally, Rect(5, 7, 15, 13)},
      {hsVertically, Rect(5, 7, 15, 13)}, {hsRelatively, Rect(5, 7, 15, 13)},
      {hsCopyWidth, Rect(5, 7, 55, 13)},  {hsCopyHeight, Rect(5, 7, 15, 22)},
      {hsCopySize, Rect(5, 7, 55, 22)},
  };
  // New panels and controls for each style keep earlier links out of the result. For hsAsColumn
  // the holder's left edge is 20 + 30 = 50 on the common scale, which is -50 inside the panel at
  // 100, and the width of 50 is copied too.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Style);
    TRLPanel *a = Panel(20, 40, 200, 100), *b = Panel(100, 100, 200, 100);
    TSizedControl *holder = Sized(a, 30, 10, 50, 15);
    TSizedControl *held = Sized(b, 5, 7, 10, 6);
    held->SetHoldStyle(c.Style);
    held->SetHolder(holder);
    EXPECT_EQ(held->BoundsRect(), c.Expected);
    // The offset is recorded for every style, including those that do not use it to place the
    // control: 105 - 50 = 55 and 107 - 50 = 57.
    EXPECT_EQ(held->HolderOffset.X, 55);
    EXPECT_EQ(held->HolderOffset.Y, 57);
    ASSERT_EQ(holder->Holdeds().size(), 1u);

    // Moving the holder moves the held control by the same amount where the
    // style follows the position.
    holder->SetBounds(40, 30, 50, 15);
    TRect moved = c.Expected;
    // The holder moves by (10, 20). Column style follows it across only, relative style in both
    // directions, and the copy styles keep their place because the size has not changed.
    int dx =
        (c.Style == hsAsColumn || c.Style == hsHorizontally || c.Style == hsRelatively) ? 10 : 0;
    int dy = (c.Style == hsVertically || c.Style == hsRelatively) ? 20 : 0;
    EXPECT_EQ(held->BoundsRect(),
              Rect(moved.Left + dx, moved.Top + dy, moved.Right + dx, moved.Bottom + dy));
  }
}

TEST_F(ControlGeometry, HolderOffsetsFollowTheHeldControlsAlignmentAndLayout) {
  TRLPanel *site = Panel(0, 0, 300, 300);
  TSizedControl *holder = Sized(site, 100, 100, 60, 30);
  TSizedControl *held = Sized(site, 0, 0, 20, 10);
  // Alignment and layout are set before the holder, since attaching it already places the control.
  // The left edge becomes 100 - 100 + 40 = 40 and the top 100 - 100 + 20 = 20.
  held->SetAlignment(taRightJustify);
  held->SetLayout(tlBottom);
  held->SetHoldStyle(hsRelatively);
  held->SetHolder(holder);
  // Offset (-100, -100), plus (60 - 20, 30 - 10) for the right and bottom edges.
  EXPECT_EQ(held->BoundsRect(), Rect(40, 20, 60, 30));
}

// The alignment wins over the hold style: the width stays that of the site, 300, and not the
// holder's 40.
TEST_F(ControlGeometry, AnAlignedControlNeverTakesAHoldersWidth) {
  TRLPanel *site = Panel(0, 0, 300, 100);
  TSizedControl *holder = Sized(site, 100, 50, 40, 10);
  TSizedControl *held = Sized(site, 0, 0, 20, 10);
  held->SetAlign(faTop);
  held->SetHoldStyle(hsCopyWidth);
  held->SetHolder(holder);
  EXPECT_FALSE(held->CanSetWidth());
  EXPECT_EQ(held->Width(), 300);
}

// Holder and held control point at each other, so whichever goes first must remove itself from the
// other. Otherwise the survivor would keep a dangling pointer.
TEST_F(ControlGeometry, FreeingAHolderOrAHeldControlUnlinksBoth) {
  TRLPanel *site = Panel(0, 0, 300, 100);
  TSizedControl *holder = Sized(site, 10, 10, 40, 10);
  TSizedControl *held = Sized(site, 0, 0, 20, 10);
  held->SetHolder(holder);
  held->Free();
  EXPECT_TRUE(holder->Holdeds().empty());
  TSizedControl *again = Sized(site, 0, 0, 20, 10);
  again->SetSecondHolder(holder);
  holder->Free();
  EXPECT_EQ(again->SecondHolder(), nullptr);
  // Changing the bounds after the holder is gone must work without it and give just the requested
  // rectangle.
  again->SetBounds(1, 1, 5, 5);
  EXPECT_EQ(again->BoundsRect(), Rect(1, 1, 6, 6));
}

// Aligned to the top, the control takes the site's width of 200. When it switches to the left its
// width must return to the natural 30, while the height now stretches to 100.
TEST_F(ControlGeometry, SwitchingAlignmentRestoresTheNaturalSizeAcrossDimensions) {
  TRLPanel *site = Panel(0, 0, 200, 100);
  TSizedControl *c = Sized(site, 0, 0, 30, 10);
  c->ContentWidth = 30;
  c->ContentHeight = 10;
  c->SetAutoSize(true);
  c->AutoSizeDir = {};
  c->SetAlign(faTop);
  EXPECT_EQ(c->BoundsRect(), Rect(0, 0, 200, 10));
  c->SetAlign(faLeft);
  EXPECT_EQ(c->BoundsRect(), Rect(0, 0, 30, 100));
}

TEST_F(ControlGeometry, AnchorsAndAlignExcludeEachOther) {
  TRLPanel *site = Panel(0, 0, 200, 100);
  TSizedControl *c = Sized(site, 0, 0, 30, 10);
  c->SetAlign(faBottom);
  EXPECT_EQ(c->BoundsRect(), Rect(0, 90, 200, 100));
  // Setting anchors drops the alignment but leaves the control where the alignment had put it. In
  // the other direction, setting an alignment empties the anchors.
  c->SetAnchors({fkLeft, fkTop});
  EXPECT_EQ(c->Align(), faNone);
  EXPECT_EQ(c->BoundsRect(), Rect(0, 90, 200, 100));
  c->SetAlign(faTop);
  EXPECT_TRUE(c->Anchors().Empty());
}

// The memo grows from 20 to 50, so an expanding band grows by the same 30, from 40 to 70, and the
// gap of 15 below the memo is kept.
TEST_F(ControlGeometry, OnlyASiteExpanderGrowsAnExpandingBand) {
  for (bool expander : {true, false}) {
    SCOPED_TRACE(expander);
    TTestPager *pager = new TTestPager(form.get());
    auto *band = new TRLBand(form.get());
    band->SetParent(pager);
    band->SetHeight(40);
    TSizedControl *memo = Sized(band, 0, 5, 100, 20);
    memo->ContentWidth = 100;
    memo->ContentHeight = 20;
    memo->SetAutoSize(true);
    // Set only after the first auto size, so the growth measured below comes from the SetContent
    // call alone.
    if (expander)
      memo->Behavior = {beSiteExpander};
    memo->SetContent(100, 50);
    EXPECT_EQ(memo->Height(), 50);
    EXPECT_EQ(band->Height(), expander ? 70 : 40);
  }
}

// The site fits its child in both directions: from 50 x 50 it widens to 80 and shrinks to a height
// of 40.
TEST_F(ControlGeometry, AnAutoSizedSiteFollowsItsChildren) {
  TRLPanel *outer = Panel(0, 0, 300, 300);
  TRLPanel *box = Panel(10, 10, 50, 50, outer);
  box->SetAutoSize(true);
  TSizedControl *c = Sized(box, 0, 0, 20, 20);
  c->SetAutoSize(true);
  c->SetContent(80, 40);
  EXPECT_EQ(box->Width(), 80);
  EXPECT_EQ(box->Height(), 40);
}

// A border of 2 takes 3 from each side of the client rectangle but 2 from the print client, which
// is given in the parent's coordinates. Setting a client height of 60 adds 3 twice and gives 66,
// whereas SetClientRect widens by the margins of 2.
TEST_F(ControlGeometry, BordersShrinkTheClientByOneMoreThanThePrintClient) {
  TRLPanel *site = Panel(0, 0, 300, 300);
  TSizedControl *c = Sized(site, 10, 20, 100, 50);
  FrameAllSides(*c, 2);
  EXPECT_EQ(c->GetClientRect(), Rect(3, 3, 97, 47));
  EXPECT_EQ(c->GetClientMargins(), Rect(2, 2, 2, 2));
  EXPECT_EQ(c->CalcPrintClientRect(), Rect(12, 22, 108, 68));
  c->SetClientHeight(60);
  EXPECT_EQ(c->Width(), 100);
  EXPECT_EQ(c->Height(), 66);
  c->SetClientRect(Rect(0, 0, 10, 10));
  EXPECT_EQ(c->BoundsRect(), Rect(-2, -2, 12, 12));
}

// The same border settings give no margins until the control has a report as its parent. Margins
// must therefore be asked for again after the parent changes.
TEST_F(ControlGeometry, BordersWithoutAReportDrawOnlyTheirFixedSides) {
  TSizedControl *c = Sized(nullptr, 0, 0, 100, 50);
  SetEnumProp(*c->Borders(), "Sides", "sdAll");
  SetOrdProp(*c->Borders(), "Width", 2);
  EXPECT_EQ(c->GetClientMargins(), Rect(0, 0, 0, 0));
  TTestPager *report = new TTestPager(form.get());
  c->SetParent(report);
  EXPECT_EQ(c->GetClientMargins(), Rect(2, 2, 2, 2));
}

TEST_F(ControlGeometry, APrintRectangleAddsTheParentsThatAreNotSites) {
  TRLPanel *site = Panel(0, 0, 300, 300);
  TSizedControl *c = Sized(site, 10, 20, 30, 40);
  EXPECT_EQ(c->CalcPrintBoundsRect(), Rect(10, 20, 40, 60));
  // The size rectangle starts at the control's own origin, so its position of (10, 20) does not
  // appear.
  EXPECT_EQ(c->CalcSizeRect(), Rect(0, 0, 30, 40));
}

// The state flags guard against re-entry, so one left set by an exception would block later calls.
// The last part shows that the same control still resizes to 7 once sizing succeeds again.
TEST_F(ControlGeometry, StateFlagsAreClearedWhenTheOperationFails) {
  TSizedControl *c = Sized(nullptr, 0, 0, 10, 10);
  c->SetAutoSize(true);
  c->FailSizing = true;
  EXPECT_THROW(c->AdjustBounds(), Exception);
  EXPECT_TRUE(c->ControlState.Empty());
  EXPECT_THROW(c->Print(), ERLReportError); // no site gives it a surface
  EXPECT_TRUE(c->ControlState.Empty());
  c->FailSizing = false;
  c->ContentWidth = 7;
  c->ContentHeight = 7;
  c->AdjustBounds();
  EXPECT_EQ(c->Width(), 7);
}

TEST_F(ControlGeometry, MeasuringCallsTheHandlerOnceAndResizes) {
  TSizedControl *c = Sized(nullptr, 0, 0, 10, 10);
  int calls = 0;
  // The handler calls back into MeasureHeight, which would recurse without end if the guard did
  // not refuse it. The content it sets is applied after it returns, and only when AutoSize is on.
  c->OnMeasureHeight.Set("Measure", [&](TObject *) {
    ++calls;
    c->MeasureHeight(); // re-entry is refused
    c->ContentHeight = 33;
    c->ContentWidth = 10;
  });
  c->MeasureHeight();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(c->Height(), 10); // AutoSize is off
  c->SetAutoSize(true);
  c->MeasureHeight();
  EXPECT_EQ(c->Height(), 33);
  // A hidden control is not measured, so the count stays at the two calls made while it was
  // visible.
  c->SetVisible(false);
  c->MeasureHeight();
  EXPECT_EQ(calls, 2);
}

} // namespace
