// The band types a pager holds: bands joining and leaving it, writing the set
// at design time (a band for each type that joins, the first band of each type
// that leaves freed), and writes that only store: outside design time, while
// loading, and when a definition is read.
#include <algorithm>
#include <functional>

#include "platform/streaming/ComponentReader.h"
#include "platform/streaming/FormText.h"
#include "platform/system/Streams.h"
#include "tests/engine/ControlTestTools.h"

namespace {

// Spells a set as names in the order of the enumeration, whatever order the bands joined in, so
// sets can be compared as text. The names are indexed by the value of the type and have to keep
// its order. An empty set gives an empty string.
std::string Types(TRLAllowedBands set) {
  static const char *const names[RLBandTypeCount] = {
      "Header", "Title", "ColumnHeader", "Detail", "ColumnFooter", "Summary", "Footer"};
  std::string s;
  for (int i = 0; i < RLBandTypeCount; ++i)
    if (set.Contains(static_cast<TRLBandType>(i)))
      s += (s.empty() ? "" : " ") + std::string(names[i]);
  return s;
}

// Keeps the bands among the children, in the order ChildrenOf gives, and leaves out other
// controls.
std::vector<TRLCustomBand *> BandsOf(const TComponent *pager) {
  std::vector<TRLCustomBand *> bands;
  for (TComponent *c : RLReport::ChildrenOf(pager))
    if (auto *band = dynamic_cast<TRLCustomBand *>(c))
      bands.push_back(band);
  return bands;
}

// A report holding a group, both owned by one form.
struct TPagerTree {
  // The form owns report, group and bands, so the plain pointers are good only while it lives.
  // Both pagers count as components of it, which the component counts in the tests include.
  TPagerTree() : form(new TControlTestForm(nullptr)) {
    report = new TRLReport(form.get());
    report->SetName("Report1");
    group = new TRLGroup(form.get());
    group->SetName("Group1");
    group->SetParent(report);
  }
  // A band of the type put on parent, as a designer drops one.
  TRLBand *Band(TComponent *parent, TRLBandType type) {
    // Names run Band1, Band2 and so on. They do not collide with the RLBand names that a write at
    // design time hands out.
    return NewBand(form.get(), parent, type, "Band" + std::to_string(++count));
  }

  TOwned<TControlTestForm> form;
  TRLReport *report = nullptr;
  TRLGroup *group = nullptr;
  int count = 0;
};

// Steps builds the tree, then Report and Group give the sets expected on the two pagers, spelled
// as Types spells them.
struct JoinCase {
  const char *Name;
  std::function<void(TPagerTree &)> Steps;
  const char *Report, *Group;
};

// Lets the test framework show a case by its name in messages.
void PrintTo(const JoinCase &c, std::ostream *os) { *os << c.Name; }

const JoinCase JoinCases[] = {
    {"BandsJoinWithTheirTypes",
     [](TPagerTree &t) {
       t.Band(t.report, btHeader);
       t.Band(t.report, btDetail);
       t.Band(t.group, btFooter);
     },
     "Header Detail", "Footer"},
    {"AFreedBandLeaves",
     [](TPagerTree &t) {
       t.Band(t.report, btHeader)->Free();
       t.Band(t.report, btDetail);
     },
     "Detail", ""},
    {"ADeletedBandLeaves", [](TPagerTree &t) { delete t.Band(t.group, btSummary); }, "", ""},
    {"ATypeStaysWhileABandOfItIsLeft",
     [](TPagerTree &t) {
       t.Band(t.report, btDetail)->Free();
       t.Band(t.report, btDetail);
       // Of three detail bands the first and the last are freed. The one in the middle keeps the
       // type in the set.
       TRLBand *second = t.Band(t.report, btDetail);
       t.Band(t.report, btTitle);
       second->Free();
     },
     "Title Detail", ""},
    {"TheLastBandOfATypeTakesItAlong",
     [](TPagerTree &t) {
       TRLBand *a = t.Band(t.report, btFooter);
       TRLBand *b = t.Band(t.report, btFooter);
       a->Free();
       b->Free();
     },
     "", ""},
    {"AMovedBandLeavesOnePagerAndJoinsTheOther",
     [](TPagerTree &t) {
       TRLBand *band = t.Band(t.report, btColumnHeader);
       // Changing the parent is enough: the old pager loses the type and the new one gains it,
       // with no further call.
       band->SetParent(t.group);
     },
     "", "ColumnHeader"},
    {"ABandTakenOffItsPagerLeaves",
     [](TPagerTree &t) { t.Band(t.group, btColumnFooter)->SetParent(nullptr); }, "", ""},
    {"ABandDroppedOnABandJoinsThatBandsPager",
     [](TPagerTree &t) { t.Band(t.Band(t.group, btHeader), btFooter); }, "", "Header Footer"},
    {"OtherControlsDoNotJoin",
     [](TPagerTree &t) {
       auto *sub = new TRLSubDetail(t.form.get());
       // A sub-detail also has a band type as its position, but it is no band of the pager, so the
       // type must not show up in the set.
       sub->SetPositioning(btFooter);
       sub->SetParent(t.report);
       auto *label = new TRLLabel(t.form.get());
       label->SetParent(t.report);
       auto *panel = new TRLPanel(t.form.get());
       panel->SetParent(t.group);
     },
     "", ""},
};

class PagerAllowedBandsJoin : public ::testing::TestWithParam<JoinCase> {};

TEST_P(PagerAllowedBandsJoin, HoldsTheTypesOfTheChildBands) {
  const JoinCase &c = GetParam();
  TPagerTree t;
  c.Steps(t);
  EXPECT_EQ(Types(t.report->AllowedBands()), c.Report);
  EXPECT_EQ(Types(t.group->AllowedBands()), c.Group);
}

// The name becomes part of the test name, so each case needs its own, made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Bands, PagerAllowedBandsJoin, ::testing::ValuesIn(JoinCases),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST(PagerAllowedBands, APagerFreedBeforeItsBandsLeavesThemAlone) {
  TPagerTree t;
  TRLBand *header = t.Band(t.group, btHeader);
  t.Band(t.group, btDetail);
  // The bands are owned by the form and not by the group, so they outlive it and are left without
  // a parent.
  t.group->Free();
  EXPECT_EQ(header->Parent(), nullptr);
  // Freeing a band now must not try to sign off at the pager that is gone.
  header->Free();
  EXPECT_EQ(Types(t.report->AllowedBands()), "");
}

TEST(PagerAllowedBands, WritingAtDesignTimeAddsABandForEachTypeThatJoins) {
  // The alignment expected in a group, indexed by band type: the first three at the top, the
  // detail band filling the rest, the last three at the bottom. In a report all of them are at the
  // top.
  const TRLControlAlign inGroup[RLBandTypeCount] = {faTop,    faTop,    faTop,   faClient,
                                                    faBottom, faBottom, faBottom};
  TPagerTree t;
  new TRLBand(t.form.get()); // unnamed: does not count
  (new TRLBand(t.form.get()))->SetName("RLBand4");
  TRLAllowedBands all;
  for (int i = 0; i < RLBandTypeCount; ++i)
    all.Include(static_cast<TRLBandType>(i));
  for (TRLCustomPager *pager :
       {static_cast<TRLCustomPager *>(t.report), static_cast<TRLCustomPager *>(t.group)}) {
    SCOPED_TRACE(pager->Name());
    // This state is what makes the write create bands; at run time the same call only stores the
    // set.
    pager->ComponentState.Include(csDesigning);
    pager->SetAllowedBands(all);
    EXPECT_EQ(pager->AllowedBands(), all);
    std::vector<TRLCustomBand *> bands = BandsOf(pager);
    ASSERT_EQ(bands.size(), size_t(RLBandTypeCount));
    // Gathered and sorted afterwards, so the test finds each type exactly once without relying on
    // the order of creation.
    std::vector<TRLBandType> types;
    for (TRLCustomBand *band : bands) {
      TRLBandType type = band->BandType();
      types.push_back(type);
      EXPECT_EQ(band->Owner(), t.form.get());
      EXPECT_EQ(band->ClassName(), "TRLBand");
      EXPECT_EQ(band->Align(), pager == t.report ? faTop : inGroup[type]) << band->Name();
      // A band that fills its parent takes its height from the space left, so only the others have
      // the default of 20.
      if (band->Align() != faClient) {
        EXPECT_EQ(band->Height(), 20) << band->Name();
      }
    }
    std::sort(types.begin(), types.end());
    for (int i = 0; i < RLBandTypeCount; ++i)
      EXPECT_EQ(types[i], static_cast<TRLBandType>(i));
    // Writing the same set again changes nothing.
    pager->SetAllowedBands(all);
    EXPECT_EQ(BandsOf(pager).size(), size_t(RLBandTypeCount));
  }
  // Fresh names after the highest one in use.
  EXPECT_NE(t.form->FindComponent("RLBand5"), nullptr);
  // Two pagers with seven types make 14 bands. Counting on from RLBand4 they are named RLBand5 to
  // RLBand18, and the group continues where the report stopped.
  EXPECT_NE(t.form->FindComponent("RLBand18"), nullptr);
  EXPECT_EQ(t.form->FindComponent("RLBand19"), nullptr);
}

TEST(PagerAllowedBands, WritingAtDesignTimeFreesTheFirstBandOfEachTypeThatLeaves) {
  TPagerTree t;
  TRLBand *header = t.Band(t.report, btHeader);
  TRLBand *first = t.Band(t.report, btDetail);
  TRLBand *second = t.Band(t.report, btDetail);
  TRLBand *footer = t.Band(t.report, btFooter);
  // Set only after the bands are in place, so that building the tree is not itself a write at
  // design time.
  t.report->ComponentState.Include(csDesigning);
  // These references turn null when their component is freed, so the test can ask about a band
  // without touching a dead pointer.
  TComponentRef<TRLBand> firstRef(first), footerRef(footer);
  // Detail and footer leave the set. Each costs one band, the first of its type, so the second
  // detail band survives.
  t.report->SetAllowedBands({btHeader});
  EXPECT_EQ(firstRef.Get(), nullptr);
  EXPECT_EQ(footerRef.Get(), nullptr);
  EXPECT_EQ(BandsOf(t.report), (std::vector<TRLCustomBand *>{header, second}));
  // The set is what was written, though a detail band is left.
  EXPECT_EQ(Types(t.report->AllowedBands()), "Header");
  // Report, group, the header and the second detail band.
  EXPECT_EQ(t.form->ComponentCount(), 4);
}

struct StoreCase {
  const char *Name;
  bool Designing, Loading;
};

void PrintTo(const StoreCase &c, std::ostream *os) { *os << c.Name; }

class PagerAllowedBandsStore : public ::testing::TestWithParam<StoreCase> {};

TEST_P(PagerAllowedBandsStore, WritingOnlyStoresTheSet) {
  const StoreCase &c = GetParam();
  TPagerTree t;
  TRLBand *header = t.Band(t.group, btHeader);
  if (c.Designing)
    t.group->ComponentState.Include(csDesigning);
  // Loading outweighs designing: with both states set the write still only stores.
  if (c.Loading)
    t.group->ComponentState.Include(csLoading);
  t.group->SetAllowedBands({btDetail, btSummary});
  EXPECT_EQ(Types(t.group->AllowedBands()), "Detail Summary");
  // The header band stays although its type is not in the written set, and no band is made for
  // detail or summary.
  EXPECT_EQ(BandsOf(t.group), std::vector<TRLCustomBand *>{header});
  t.group->SetAllowedBands({});
  EXPECT_EQ(BandsOf(t.group), std::vector<TRLCustomBand *>{header});
  // Report, group and the one header band: neither write created or freed anything.
  EXPECT_EQ(t.form->ComponentCount(), 3);
}

const StoreCase StoreCases[] = {{"AtRunTime", false, false},
                                {"WhileLoading", false, true},
                                {"WhileLoadingADesign", true, true}};

INSTANTIATE_TEST_SUITE_P(Writes, PagerAllowedBandsStore, ::testing::ValuesIn(StoreCases),
                         [](const auto &info) { return std::string(info.param.Name); });

// A designer's form: what it holds is being designed.
class TDesignForm : public TControlTestForm {
public:
  using TControlTestForm::TControlTestForm;
  void Notification(TComponent *component, TOperation operation) override {
    TControlTestForm::Notification(component, operation);
    // Marks each component as it joins the form, so those made by the reader are in the design
    // state as well.
    if (operation == opInsert)
      component->ComponentState.Include(csDesigning);
  }
};

TEST(PagerAllowedBands, ReadingADefinitionCreatesNoBands) {
  RLReport::RegisterClasses();
  std::string text = "object Form1: TControlTestForm\n"
                     "  object Report: TRLReport\n"
                     "    AllowedBands = [btHeader, btFooter]\n"
                     "    object Header: TRLBand\n"
                     "      BandType = btHeader\n"
                     "    end\n"
                     "    object Title: TRLBand\n"
                     "      BandType = btTitle\n"
                     "    end\n"
                     "  end\n"
                     "end\n";
  std::string bytes = FormData::WriteResource(FormText::Parse(text));
  TOwned<TDesignForm> form{new TDesignForm(nullptr)};
  TBytesStream stream(bytes);
  ComponentReader::ReadComponentRes(stream, form.get());
  auto *report = dynamic_cast<TRLReport *>(form->FindComponent("Report"));
  ASSERT_NE(report, nullptr);
  EXPECT_TRUE(report->IsDesigning());
  // The report and the two bands of the definition. The footer in the stored set brought no band
  // of its own.
  EXPECT_EQ(form->ComponentCount(), 3);
  // The stored set and the types of the bands read, each with its own type.
  EXPECT_EQ(Types(report->AllowedBands()), "Header Title Footer");
  // Once read, a write at design time adds the bands again.
  report->SetAllowedBands(report->AllowedBands() + TRLAllowedBands{btDetail});
  EXPECT_EQ(form->ComponentCount(), 4);
  // The bands read are named Header and Title, so no RLBand number is taken and the count starts
  // at 1.
  auto *detail = dynamic_cast<TRLBand *>(form->FindComponent("RLBand1"));
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->BandType(), btDetail);
  EXPECT_EQ(detail->Parent(), report);
}

} // namespace
