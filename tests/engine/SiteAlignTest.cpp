// A site's placement of its children: every alignment, the shares of several
// children, anchors on a change of size, margins, and sizing to the children.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/engine/ControlTestTools.h"

namespace {

// The site and children that one change works on. Owner and Site are given when the struct is
// made; Plain and Hidden follow later, because Child needs the site to exist first.
struct TSiteAlignCase {
  TComponent *Owner;
  TRLPanel *Site;
  TSizedControl *Plain = nullptr;
  TSizedControl *Hidden = nullptr;
};

class SiteAlign : public ::testing::Test {
protected:
  TOwned<TControlTestForm> form{new TControlTestForm(nullptr)};

  TRLPanel *Site(int w, int h) {
    auto *p = new TRLPanel(form.get());
    p->SetBounds(0, 0, w, h);
    return p;
  }
  // The bounds are set before the alignment, and SetAlign places the child at once. After the call
  // an aligned child may therefore no longer be at the given bounds.
  TSizedControl *Child(TRLCustomSite *site, TRect bounds, TRLControlAlign align = faNone) {
    auto *c = NewChild<TSizedControl>(form.get(), site, bounds);
    c->SetAlign(align);
    return c;
  }
};

// One child of 20 x 10 at (5, 7) in a site of 100 x 80.
TEST_F(SiteAlign, EveryAlignmentOfASingleChild) {
  // Width 20 and height 10 survive wherever the alignment does not stretch them: faRight starts at
  // 100 - 20 = 80, faCenter at (100 - 20) / 2 = 40 and (80 - 10) / 2 = 35. The Only alignments
  // move one axis and keep the other, so faRightOnly goes to left 80 and stays at top 7.
  struct Case {
    TRLControlAlign Align;
    TRect Expected;
  } cases[] = {
      {faNone, Rect(5, 7, 25, 17)},           {faLeft, Rect(0, 0, 20, 80)},
      {faTop, Rect(0, 0, 100, 10)},           {faRight, Rect(80, 0, 100, 80)},
      {faBottom, Rect(0, 70, 100, 80)},       {faLeftMost, Rect(0, 0, 20, 80)},
      {faRightMost, Rect(80, 0, 100, 80)},    {faClient, Rect(0, 0, 100, 80)},
      {faLeftTop, Rect(0, 0, 20, 10)},        {faRightTop, Rect(80, 0, 100, 10)},
      {faLeftBottom, Rect(0, 70, 20, 80)},    {faRightBottom, Rect(80, 70, 100, 80)},
      {faCenter, Rect(40, 35, 60, 45)},       {faCenterLeft, Rect(0, 35, 20, 45)},
      {faCenterTop, Rect(40, 0, 60, 10)},     {faCenterRight, Rect(80, 35, 100, 45)},
      {faCenterBottom, Rect(40, 70, 60, 80)}, {faClientLeft, Rect(0, 0, 20, 80)},
      {faClientTop, Rect(0, 0, 100, 10)},     {faClientRight, Rect(80, 0, 100, 80)},
      {faClientBottom, Rect(0, 70, 100, 80)}, {faHeight, Rect(5, 0, 25, 80)},
      {faWidth, Rect(0, 7, 100, 17)},         {faLeftOnly, Rect(0, 7, 20, 17)},
      {faRightOnly, Rect(80, 7, 100, 17)},    {faTopOnly, Rect(5, 0, 25, 10)},
      {faBottomOnly, Rect(5, 70, 25, 80)},
  };
  // An alignment added to the enumeration without a row here stops the test.
  ASSERT_EQ(std::size(cases), size_t(RLControlAlignCount));
  for (const Case &c : cases) {
    SCOPED_TRACE(RLReport::ControlAlignInfo().Name(c.Align));
    TRLPanel *site = Site(100, 80);
    TSizedControl *child = Child(site, Rect(5, 7, 25, 17));
    child->SetAnchors({}); // placed as given, whatever the alignment was before
    child->SetAlign(c.Align);
    EXPECT_EQ(child->BoundsRect(), c.Expected);
  }
}

TEST_F(SiteAlign, SharesAndOrdersOfSeveralChildren) {
  {
    SCOPED_TRACE("three client children share 100 as 33, 33, 34");
    TRLPanel *site = Site(100, 50);
    TSizedControl *a = Child(site, Rect(0, 0, 10, 10), faClient);
    TSizedControl *b = Child(site, Rect(50, 0, 60, 10), faClient);
    TSizedControl *c = Child(site, Rect(90, 0, 100, 10), faClient);
    // This pass divides the width with all three children present: 100 / 3 gives 33, and the last
    // one takes what is left from 66 on.
    site->RealignControls();
    EXPECT_EQ(a->BoundsRect(), Rect(0, 0, 33, 50));
    EXPECT_EQ(b->BoundsRect(), Rect(33, 0, 66, 50));
    EXPECT_EQ(c->BoundsRect(), Rect(66, 0, 100, 50));
  }
  {
    SCOPED_TRACE("two centred children side by side at top 35");
    TRLPanel *site = Site(100, 100);
    TSizedControl *a = Child(site, Rect(0, 0, 10, 10), faCenter);
    TSizedControl *b = Child(site, Rect(50, 0, 60, 20), faCenter);
    // The joint width of 20 leaves 80, so the pair starts at 40. Both have the same top rather
    // than the same middle line: 35 is (100 - (10 + 20)) / 2, where b centred alone would be at
    // 40.
    EXPECT_EQ(a->BoundsRect(), Rect(40, 35, 50, 45));
    EXPECT_EQ(b->BoundsRect(), Rect(50, 35, 60, 55));
  }
  {
    SCOPED_TRACE("a child higher than its cell sits above it");
    TRLPanel *site = Site(100, 100);
    std::vector<int> tops;
    std::vector<TSizedControl *> kids;
    for (int i = 0; i < 4; ++i)
      kids.push_back(Child(site, Rect(0, i * 30, 10, i * 30 + 30), faCenterLeft));
    for (TSizedControl *k : kids)
      tops.push_back(k->Top());
    // Four cells of 25 hold children of 30: (25 - 30) / 2 rounds toward zero to -2, and each next
    // top is 25 further down. Sorting leaves open which child gets which cell.
    std::sort(tops.begin(), tops.end());
    EXPECT_EQ(tops, (std::vector<int>{-2, 23, 48, 73}));
  }
  {
    SCOPED_TRACE("tops stack in order of Top, bottoms from the bottom up");
    TRLPanel *site = Site(100, 100);
    // Built as a definition loads them: placed once, when loading ends.
    site->ComponentState.Include(csLoading);
    // Made before the child that must end up above it, so that Top (50 against 10) and not the
    // order of creation decides.
    TSizedControl *second = Child(site, Rect(0, 50, 10, 60), faTop);
    TSizedControl *first = Child(site, Rect(0, 10, 10, 30), faTop);
    TSizedControl *low = Child(site, Rect(0, 90, 10, 95), faBottom);
    site->ComponentState.Exclude(csLoading);
    site->RealignControls();
    EXPECT_EQ(first->BoundsRect(), Rect(0, 0, 100, 20));
    EXPECT_EQ(second->BoundsRect(), Rect(0, 20, 100, 30));
    EXPECT_EQ(low->BoundsRect(), Rect(0, 95, 100, 100));
    // Loading is over, so this child is placed as soon as it is aligned: it gets the space between
    // the tops, which end at 30, and the bottom child, which starts at 95.
    TSizedControl *client = Child(site, Rect(0, 0, 5, 5), faClient);
    EXPECT_EQ(client->BoundsRect(), Rect(0, 30, 100, 95));
  }
  {
    SCOPED_TRACE("corners narrow the client columns");
    TRLPanel *site = Site(100, 100);
    TSizedControl *corner = Child(site, Rect(0, 0, 30, 20), faLeftTop);
    TSizedControl *column = Child(site, Rect(0, 0, 10, 10), faClientLeft);
    TSizedControl *top = Child(site, Rect(0, 0, 10, 10), faClientTop);
    site->RealignControls();
    EXPECT_EQ(corner->BoundsRect(), Rect(0, 0, 30, 20));
    // The corner keeps its 30 x 20 and the others give way: the column starts below it at 20, the
    // top strip to its right at 30.
    EXPECT_EQ(column->BoundsRect(), Rect(0, 20, 10, 100));
    EXPECT_EQ(top->BoundsRect(), Rect(30, 0, 100, 10));
  }
}

TEST_F(SiteAlign, BandsStackByTypeThenGroupThenTop) {
  TTestPager *pager = new TTestPager(form.get());
  auto band = [&](TRLBandType type, int top, int group = 0) {
    auto *b = new TRLBand(form.get());
    b->SetParent(pager);
    b->SetBandType(type);
    b->SetGroupIndex(group);
    b->SetBounds(0, top, 100, 10);
    return b;
  };
  // The tops contradict the expected order: the header at 200 must come first, and the detail of
  // group 1 at 50 goes before group 2 at 5. With a height of 10 each, the bands follow one another
  // without gaps.
  TRLBand *footer = band(btFooter, 0);
  TRLBand *detail2 = band(btDetail, 5, 2);
  TRLBand *detail1 = band(btDetail, 50, 1);
  TRLBand *header = band(btHeader, 200);
  TRLBand *title = band(btTitle, 100);
  pager->RealignControls();
  EXPECT_EQ(header->Top(), 0);
  EXPECT_EQ(title->Top(), 10);
  EXPECT_EQ(detail1->Top(), 20);
  EXPECT_EQ(detail2->Top(), 30);
  EXPECT_EQ(footer->Top(), 40);
}

TEST_F(SiteAlign, AnchorsFollowEachChangeOfSizeOnce) {
  // An anchored side keeps its distance to the site's edge, so fkRight moves by the 50 the width
  // grew and fkLeft with fkRight stretches by it. On an axis with no anchor the position scales
  // and the size stays: height 50 to 100 takes top 20 to 40, and width 100 to 200 takes left 10 to
  // 20.
  struct Case {
    TRLControlAnchors Anchors;
    int NewWidth, NewHeight;
    TRect Expected; // from (10, 20, 30, 30) in a site of 100 x 50
  } cases[] = {
      {{fkRight}, 150, 50, Rect(60, 20, 80, 30)},
      {{fkLeft, fkRight}, 150, 50, Rect(10, 20, 80, 30)},
      {{fkLeft}, 100, 100, Rect(10, 40, 30, 50)},
      {{fkTop}, 200, 50, Rect(20, 20, 40, 30)},
      {{fkBottom}, 100, 70, Rect(10, 40, 30, 50)},
      {{fkTop, fkBottom}, 100, 70, Rect(10, 20, 30, 50)},
      {{fkLeft, fkTop}, 300, 300, Rect(10, 20, 30, 30)},
      {{fkRight}, 100, 50, Rect(10, 20, 30, 30)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.Anchors.Bits() << " " << c.NewWidth << "x" << c.NewHeight);
    TRLPanel *site = Site(100, 50);
    TSizedControl *child = Child(site, Rect(10, 20, 30, 30));
    child->SetAnchors(c.Anchors);
    site->SetBounds(0, 0, c.NewWidth, c.NewHeight);
    EXPECT_EQ(child->BoundsRect(), c.Expected);
    // Realigning afterwards moves nothing again.
    site->RealignControls();
    site->SetBounds(0, 0, c.NewWidth, c.NewHeight);
    EXPECT_EQ(child->BoundsRect(), c.Expected);
  }
}

// A site whose children were all plain the last time it realigned (none
// aligned, none a site) skips later realignments; each change of a child
// below must still reach the next one.
TEST_F(SiteAlign, ARealignmentSeesEveryChangeOfTheChildren) {
  struct Case {
    const char *Change;
    // Changes the children of a site of 100 x 80 whose plain child is at
    // (5, 7, 25, 17) and whose hidden child aligned to the top is at
    // (5, 30, 25, 40); answers the child to look at.
    std::function<TRLCustomControl *(TSiteAlignCase &)> Apply;
    TRect Expected;
  } cases[] = {
      {"the plain child takes an alignment",
       [](TSiteAlignCase &s) {
         s.Plain->SetAlign(faBottom);
         return s.Plain;
       },
       Rect(0, 70, 100, 80)},
      {"the hidden aligned child shows",
       [](TSiteAlignCase &s) {
         s.Hidden->SetVisible(true);
         return s.Hidden;
       },
       Rect(0, 0, 100, 10)},
      {"an aligned child joins",
       [](TSiteAlignCase &s) {
         // Aligned while it has no parent, so that joining the site is the single change the site
         // can notice.
         auto *c = NewChild<TSizedControl>(s.Owner, nullptr, Rect(40, 40, 60, 50));
         c->SetAlign(faClient);
         c->SetParent(s.Site);
         return c;
       },
       Rect(0, 0, 100, 80)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Change);
    TSiteAlignCase s{form.get(), Site(100, 80)};
    s.Plain = Child(s.Site, Rect(5, 7, 25, 17));
    s.Hidden = Child(s.Site, Rect(5, 30, 25, 40), faTop);
    // Hidden first and moved afterwards: while visible, the child was held at the top by its
    // alignment, and the next line has to put it back at (5, 30).
    s.Hidden->SetVisible(false);
    s.Hidden->SetBounds(5, 30, 20, 10);
    // Realigned with nothing to place, as printing realigns a band again and again.
    s.Site->SetBounds(0, 0, 100, 80);
    ASSERT_EQ(s.Hidden->BoundsRect(), Rect(5, 30, 25, 40));
    TRLCustomControl *changed = c.Apply(s);
    // The same bounds as before, so no anchor has a change of size to follow; the expected place
    // has to come from realigning.
    s.Site->SetBounds(0, 0, 100, 80);
    EXPECT_EQ(changed->BoundsRect(), c.Expected);
  }
}

TEST_F(SiteAlign, ASiteWithoutSizeNeverDividesByZero) {
  TRLPanel *site = Site(0, 0);
  // Each of these two anchors leaves one axis free, to be scaled by new size over old size, and
  // the old size is 0. The bounds then stay as they are.
  TSizedControl *left = Child(site, Rect(4, 6, 10, 10));
  left->SetAnchors({fkLeft});
  TSizedControl *top = Child(site, Rect(4, 6, 10, 10));
  top->SetAnchors({fkTop});
  for (int i = 0; i < 3; ++i)
    Child(site, Rect(0, 0, 5, 5), faClient);
  site->SetBounds(0, 0, 90, 60);
  EXPECT_EQ(left->BoundsRect(), Rect(4, 6, 10, 10));
  EXPECT_EQ(top->BoundsRect(), Rect(4, 6, 10, 10));
  site->SetBounds(0, 0, 0, 0);
  EXPECT_EQ(site->GetClientRect(), Rect(0, 0, 0, 0));
}

TEST_F(SiteAlign, MarginsAndInsideMarginsInMillimetres) {
  TRLPanel *site = Site(200, 200);
  for (const char *m : {"LeftMargin", "TopMargin", "RightMargin", "BottomMargin"})
    SetFloatProp(*site->Margins(), m, 10);
  EXPECT_EQ(site->GetClientRect(), Rect(38, 38, 162, 162));
  SetFloatProp(*site->InsideMargins(), "LeftMargin", 2);
  FrameAllSides(*site, 3);
  // On the left the margin of 38, the frame of 3 and the inside margin of 2 mm, which is 8 pixels,
  // add up to 49; the sides without an inside margin stop at 38 + 3 = 41.
  EXPECT_EQ(site->GetClientRect(), Rect(38 + 3 + 8, 41, 159, 159));
  // The Rect here carries four distances from the edges, not corners: the right one is 200 - 159 =
  // 41.
  EXPECT_EQ(site->GetClientMargins(), Rect(49, 41, 41, 41));
  TSizedControl *fill = Child(site, Rect(0, 0, 1, 1), faClient);
  EXPECT_EQ(fill->BoundsRect(), Rect(49, 41, 159, 159));
}

TEST_F(SiteAlign, AnAutoSizedSiteWantsTheSizeOfItsChildren) {
  // An axis the alignment imposes on the child says nothing about the wanted size, so the site
  // keeps its own 50 there. On a free axis the child's far edge counts: faNone wants 90 x 30,
  // while faClient leaves 50 x 50.
  struct Case {
    TRLControlAlign Align;
    TRect Child;
    int Width, Height; // wanted by a site of 50 x 50
  } cases[] = {
      {faNone, Rect(10, 10, 90, 30), 90, 30},
      {faLeft, Rect(0, 0, 30, 10), 30, 50}, // height imposed on the child: kept
      {faTop, Rect(0, 0, 10, 25), 50, 25},
      {faCenterLeft, Rect(0, 0, 70, 10), 70, 10},
      {faClient, Rect(0, 0, 10, 10), 50, 50},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(RLReport::ControlAlignInfo().Name(c.Align));
    TRLPanel *site = Site(50, 50);
    Child(site, c.Child, c.Align)->SetBoundsRect(c.Child);
    site->SetAutoSize(true);
    int w, h;
    site->ComputeSize(w, h);
    EXPECT_EQ(w, c.Width);
    EXPECT_EQ(h, c.Height);
  }
}

} // namespace
