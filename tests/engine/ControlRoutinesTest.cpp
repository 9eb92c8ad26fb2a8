// The shared control routines (frames, alignments and anchors of controls of
// other kinds, screen and parent coordinates) and the sorted band lists.
#include <gtest/gtest.h>

#include "pagemodel/RLMetaVCL.h"
#include "platform/streaming/ComponentReader.h"
#include "tests/engine/ControlTestTools.h"

namespace {

// Builds small control trees by hand and compares what the shared routines say about them with
// worked-out values. The form owns the components and destroys them with itself, while the parent
// is set separately and gives a control its place. Controls of other kinds come from Inert and
// carry alignment, anchors and bounds as named properties. Layout tests mark the band as loading,
// add its children and call Loaded; printing then goes through BeginPage, PrintBand and EndPage
// before Pages is read.
class ControlRoutines : public ::testing::Test {
protected:
  TOwned<TControlTestForm> form{new TControlTestForm(nullptr)};

  // A control of a kind this system does not draw, as a definition gives it.
  TInertComponent *Inert(TComponent *parent, std::vector<TFormProperty> props, bool frame = false) {
    // The same class name is registered again for each control made, so a repeated name has to
    // yield a usable class.
    const TClassInfo &cls = ComponentReader::RegisterInertClass(frame ? "TFrameX" : "TChartX");
    auto *c = static_cast<TInertComponent *>(cls.CreateComponent(form.get()));
    if (frame)
      c->ComponentState.Include(csInline);
    c->SetParentComponent(parent);
    // An inert parent gets the child put in its list by hand. For a band or a null parent the cast
    // gives null and the step is left out.
    if (auto *inert = dynamic_cast<TInertComponent *>(parent))
      inert->AddChild(c);
    c->Properties = std::move(props);
    return c;
  }
  static TFormProperty IntProp(const char *name, int v) { return {name, TFormValue::Integer(v)}; }
};

TEST_F(ControlRoutines, SortedBandsKeepTopOrderPerType) {
  TTestPager *pager = new TTestPager(form.get());
  auto band = [&](TRLBandType type, int top) {
    auto *b = new TRLBand(form.get());
    b->SetBandType(type);
    // A new band is aligned to the top; without an alignment it keeps the Top set below.
    b->SetAlign(faNone);
    b->SetParent(pager);
    b->SetTop(top);
    return b;
  };
  TRLBand *d50a = band(btDetail, 50), *d10 = band(btDetail, 10), *d50b = band(btDetail, 50);
  TRLBand *title = band(btTitle, 0), *header = band(btHeader, 0);
  TSizedControl *label = new TSizedControl(form.get());
  // Adding tops 50, 10, 50 must give 10, 50, 50, with the equal tops in the order they were added.
  // The label is no band and must not turn up in the lists compared.
  TRLSortedBands sorted;
  for (TRLCustomControl *c :
       std::initializer_list<TRLCustomControl *>{d50a, d10, d50b, title, header, label})
    sorted.Add(c);
  EXPECT_EQ(sorted.List(btDetail), (std::vector<TRLCustomControl *>{d10, d50a, d50b}));
  EXPECT_EQ(sorted.List(btTitle), (std::vector<TRLCustomControl *>{title}));
  EXPECT_TRUE(sorted.List(btFooter).empty());

  sorted.SetPrinted(btTitle, true);
  sorted.SetPrinted(btHeader, true);
  // A new page clears the header's mark but keeps the title's, which stays until ResetAll.
  sorted.ResetPage();
  EXPECT_TRUE(sorted.Printed(btTitle));
  EXPECT_FALSE(sorted.Printed(btHeader));
  sorted.ResetAll();
  EXPECT_FALSE(sorted.Printed(btTitle));
  sorted.Clear();
  EXPECT_TRUE(sorted.List(btDetail).empty());
}

// Children lists hold a few children in place and more on the heap; enclosing
// look-ups follow a control moved to another parent or whose parent went away.
TEST_F(ControlRoutines, ChildListsAndEnclosingObjectsFollowTheTree) {
  auto *outer = new TRLPanel(form.get());
  auto *inner = new TRLPanel(form.get());
  inner->SetParent(outer);
  // The counts start at an empty site and include 8 and 9 side by side, so short and long lists
  // must both keep the order in which the parents were set.
  for (int n : {0, 1, 8, 9, 20}) {
    auto *site = new TRLPanel(form.get());
    std::vector<TComponent *> made;
    for (int i = 0; i < n; ++i) {
      auto *label = new TRLLabel(form.get());
      label->SetParent(site);
      made.push_back(label);
    }
    TChildList list = RLReport::ChildrenOf(site);
    ASSERT_EQ(list.size(), made.size()) << n;
    EXPECT_EQ(std::vector<TComponent *>(list.begin(), list.end()), made) << n;
    EXPECT_EQ(site->Controls(), made) << n;
    EXPECT_EQ(site->ControlCount(), n);
  }

  auto *label = new TRLLabel(form.get());
  label->SetParent(inner);
  // Each move is followed by a look-up, so an answer remembered from the earlier parent would
  // show.
  EXPECT_EQ(label->FindParentSite(), inner);
  label->SetParent(outer);
  EXPECT_EQ(label->FindParentSite(), outer);
  label->SetParent(inner);
  EXPECT_EQ(label->FindParentSite(), inner);
  // The label is owned by the form, not by the panel, so it outlives its parent and can still be
  // asked.
  inner->Free();
  EXPECT_EQ(label->Parent(), nullptr);
  EXPECT_EQ(label->FindParentSite(), nullptr);
}

TEST_F(ControlRoutines, ScreenAndParentCoordinates) {
  TRLPanel *a = new TRLPanel(form.get());
  a->SetBounds(5, 1, 100, 100);
  TRLPanel *b = new TRLPanel(form.get());
  b->SetParent(a);
  b->SetBounds(7, 2, 50, 50);
  TSizedControl *c = new TSizedControl(form.get());
  c->SetParent(b);
  c->SetBounds(3, 4, 10, 10);
  // Offsets add up along the parents: 5 + 7 + 3 = 15 across and 1 + 2 + 4 = 7 down. The way back
  // subtracts the parent's place (12, 3), not the control's own, so (20, 10) becomes (8, 7).
  EXPECT_EQ(RLReport::GetScreenLeft(c), 15);
  EXPECT_EQ(RLReport::GetScreenTop(c), 7);
  EXPECT_EQ(RLReport::ScreenToParentX(c, 20), 8);
  EXPECT_EQ(RLReport::ScreenToParentPos(c, Point(20, 10)), Point(8, 7));
  EXPECT_EQ(RLReport::AsReport(c), nullptr);
  TTestPager *report = new TTestPager(form.get());
  EXPECT_EQ(RLReport::AsReport(report), report);
  EXPECT_TRUE(RLReport::IsStaticControl(c));
  EXPECT_TRUE(RLReport::IsStaticControl(a));
  EXPECT_FALSE(RLReport::IsStaticControl(report));
}

TEST_F(ControlRoutines, FramesStandForTheirFirstControl) {
  TRLBand *band = new TRLBand(form.get());
  TInertComponent *outer = Inert(nullptr, {}, true);
  TInertComponent *inner = Inert(outer, {}, true);
  TSizedControl *c = new TSizedControl(form.get());
  c->SetParent(inner);
  c->SetAlign(faClientTop);
  // The search goes down through nested frames until it meets a control that is no frame. A frame
  // with nothing inside stands for itself.
  EXPECT_EQ(RLReport::GetFrameControl(outer), c);
  TInertComponent *empty = Inert(nullptr, {}, true);
  EXPECT_EQ(RLReport::GetFrameControl(empty), empty);
  EXPECT_EQ(RLReport::GetControlAlign(outer), faClientTop);
  EXPECT_EQ(RLReport::GetControlAlign(band), faTop);
  EXPECT_EQ(RLReport::GetControlAlign(nullptr), faNone);
}

TEST_F(ControlRoutines, ControlsOfOtherKindsAlignLikeAnyControl) {
  struct Case {
    const char *Align;
    TRLControlAlign Expected;
  } cases[] = {{"alNone", faNone},  {"alTop", faTop},     {"alBottom", faBottom},
               {"alLeft", faLeft},  {"alRight", faRight}, {"alClient", faClient},
               {"alCustom", faNone}};
  for (const Case &c : cases) {
    TInertComponent *chart = Inert(nullptr, {{"Align", TFormValue::Ident(c.Align)}});
    EXPECT_EQ(RLReport::GetControlAlign(chart), c.Expected) << c.Align;
  }
  TFormValue anchors = TFormValue::Of(vaSet);
  anchors.Names = {"akRight", "akBottom"};
  EXPECT_EQ(RLReport::GetControlAnchors(Inert(nullptr, {{"Anchors", anchors}})),
            (TRLControlAnchors{fkRight, fkBottom}));
  // Without an Anchors property the control counts as anchored left and top.
  EXPECT_EQ(RLReport::GetControlAnchors(Inert(nullptr, {})), (TRLControlAnchors{fkLeft, fkTop}));

  // In a band, a chart aligned to the top takes the band's width; an
  // invisible one keeps its place and prints nothing.
  TTestPager *pager = new TTestPager(form.get());
  TRLBand *band = new TRLBand(form.get());
  band->SetParent(pager);
  band->SetHeight(80);
  // While the band counts as loading, children can be added with their stored bounds; Loaded then
  // aligns them.
  band->ComponentState.Include(csLoading);
  TInertComponent *chart = Inert(band, {{"Align", TFormValue::Ident("alTop")},
                                        IntProp("Left", 3),
                                        IntProp("Top", 9),
                                        IntProp("Width", 40),
                                        IntProp("Height", 30)});
  TInertComponent *hidden = Inert(band, {{"Align", TFormValue::Ident("alBottom")},
                                         {"Visible", TFormValue::Boolean(false)},
                                         IntProp("Width", 40),
                                         IntProp("Height", 30)});
  band->Loaded();
  // The stored Left 3, Top 9 and Width 40 give way to the band's full width of 200; the height of
  // 30 stays.
  EXPECT_EQ(RLReport::ControlBounds(chart), Rect(0, 0, 200, 30));
  // Aligned to the bottom of the 80 high band it would lie at (0, 50, 200, 80). Being invisible it
  // is left out of the alignment, yet still counts as a child.
  EXPECT_EQ(RLReport::ControlBounds(hidden), Rect(0, 0, 40, 30));
  EXPECT_EQ(band->ControlCount(), 2);
  pager->BeginPage();
  pager->PrintBand(*band);
  pager->EndPage();
  // The page is put into Pages when EndPage closes the surface; before that, at(0) would throw.
  const TRLGraphicSurface &page = *pager->Pages.at(0);
  for (int i = 0; i < page.ObjectCount(); ++i)
    EXPECT_FALSE(dynamic_cast<const TRLFillRectObject *>(page.Objects(i)));
}

} // namespace

namespace {

TEST_F(ControlRoutines, AFrameIsPlacedForTheControlItCarries) {
  TTestPager *pager = new TTestPager(form.get());
  TRLBand *band = new TRLBand(form.get());
  band->SetParent(pager);
  band->SetHeight(100);
  band->ComponentState.Include(csLoading);
  TInertComponent *frame = Inert(
      band, {IntProp("Left", 30), IntProp("Top", 40), IntProp("Width", 50), IntProp("Height", 20)},
      true);
  TSizedControl *inside = new TSizedControl(form.get());
  // The control is marked as loading too, so that its bottom alignment does not act while its
  // bounds are still being set.
  inside->ComponentState.Include(csLoading);
  inside->SetParent(frame);
  inside->SetBounds(0, 0, 50, 20);
  inside->SetAlign(faBottom);
  inside->ComponentState.Exclude(csLoading);
  band->Loaded();
  // The frame takes the place; its control stays at the frame's origin.
  EXPECT_EQ(RLReport::ControlBounds(frame), Rect(0, 80, 200, 100));
  // The band is 200 x 100 and the frame 20 high, so the frame goes to rows 80 to 100. The control
  // takes the new width but not the offset, which would otherwise count twice on the screen.
  EXPECT_EQ(inside->BoundsRect(), Rect(0, 0, 200, 20));
  EXPECT_EQ(RLReport::GetScreenTop(inside), 80);
  // Printing walks into the frame and prints the control at the frame's place.
  inside->SetColor(clRed);
  pager->BeginPage();
  pager->PrintBand(*band);
  pager->EndPage();
  const TRLGraphicSurface &page = *pager->Pages.at(0);
  bool found = false;
  for (int i = 0; i < page.ObjectCount(); ++i)
    if (dynamic_cast<const TRLFillRectObject *>(page.Objects(i)))
      found =
          found || RLMetaVCL::MetaRectToRect(page.Objects(i)->BoundsRect) == Rect(0, 80, 200, 100);
  EXPECT_TRUE(found);
}

} // namespace
