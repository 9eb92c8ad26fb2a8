// The control base: caption model, friendly names, font and colour taken from
// the parent, transparency, enclosing objects and the print decision.
#include <gtest/gtest.h>

#include "pagemodel/RLConsts.h"
#include "tests/engine/ControlTestTools.h"

namespace {

// Checks what controls share, whatever they draw: the text they show, the names they accept, what
// they inherit and whether they print. Each test builds a small tree of controls on the fixture's
// form through Make, changes one of them and looks at the effect on the others. No report is
// really prepared. The tests put the pager into the needed state by writing its report state,
// status flags or record action directly. Expected errors are built from the active locale's
// texts, so they hold in any language.
class ControlBase : public ::testing::Test {
protected:
  TOwned<TControlTestForm> form{new TControlTestForm(nullptr)};

  // The form owns the control, so tests never delete one. The name is set before the parent, and
  // without a parent the control stays loose.
  template <class T> T *Make(const char *name, TComponent *parent = nullptr) {
    auto *c = new T(form.get());
    c->SetName(name);
    c->SetParent(parent);
    return c;
  }
  // Gives the message of a report error, or a fixed text when nothing is thrown. Exceptions of
  // other types pass through and fail the test.
  static std::string ErrorOf(const std::function<void()> &f) {
    try {
      f();
    } catch (const ERLReportError &e) {
      return e.Message;
    }
    return "no error";
  }
};

TEST_F(ControlBase, CaptionAtDesignTimeAndWhilePreparing) {
  TTestPager *report = Make<TTestPager>("Report1");
  TSizedControl *c = Make<TSizedControl>("Label1", report);
  // While designing, an empty caption shows the friendly name or, without one, the component name.
  c->ComponentState.Include(csDesigning);
  EXPECT_EQ(c->Caption(), "Label1");
  c->SetFriendlyName("Total");
  EXPECT_EQ(c->Caption(), "Total");
  // The text equals what is shown anyway, so nothing is stored and the caption keeps following the
  // name.
  c->SetCaption("Total");
  EXPECT_EQ(c->DesignCaption, "");
  EXPECT_FALSE(c->IsCaptionStored());
  c->SetCaption("Sum");
  EXPECT_TRUE(c->IsCaptionStored());

  c->ComponentState.Exclude(csDesigning);
  c->SetCaption("");
  // From here on a caption is a passing value beside DesignCaption. It disappears when the state
  // returns to rsReady, so preparing a report does not alter its definition.
  report->ReportState = rsWriting;
  EXPECT_TRUE(c->IsPreparing());
  c->SetCaption("live");
  EXPECT_EQ(c->Caption(), "live");
  EXPECT_EQ(c->DesignCaption, "");
  report->ReportState = rsReady;
  EXPECT_EQ(c->Caption(), "");
}

TEST_F(ControlBase, FriendlyNames) {
  TSizedControl *a = Make<TSizedControl>("Label1");
  TSizedControl *b = Make<TSizedControl>("Label2");
  a->SetFriendlyName("Total");
  const auto &texts = RLConsts::ActiveLocaleStrings;
  struct Case {
    const char *Value;
    std::string Error; // empty: accepted
    const char *Result;
  } cases[] = {
      {"TOTAL", texts.TextNameInUse + " \"TOTAL\"", ""},
      {"Total", texts.TextNameInUse + " \"Total\"", ""},
      {"Label2", "", ""}, // its own name means no friendly name
      {"Net_Value2", "", "Net_Value2"},
      {"Net.Value", texts.TextInvalidName + " \"Net.Value\"", "Net_Value2"},
      {"2nd", texts.TextInvalidName + " \"2nd\"", "Net_Value2"},
      {"", "", ""},
  };
  // The rows build on each other, because a refused name leaves the one accepted before it in
  // place.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Value);
    std::string error = ErrorOf([&] { b->SetFriendlyName(c.Value); });
    EXPECT_EQ(error, c.Error.empty() ? "no error" : c.Error);
    // Only an accepted friendly name has a result to compare. Refused, empty and own-name rows end
    // here.
    if (!c.Error.empty() || std::string(c.Value).empty() || std::string(c.Value) == "Label2")
      continue;
    EXPECT_EQ(b->FriendlyName(), c.Result);
  }
  // A change of letter case of a control's own name is no clash.
  a->SetFriendlyName("TOTAL");
  EXPECT_EQ(a->FriendlyName(), "TOTAL");
  // While a definition loads, an invalid name is dropped.
  b->SetFriendlyName("Kept");
  // Loading must not stop at a bad name, so there is no error, but the earlier name is lost as
  // well.
  b->ComponentState.Include(csLoading);
  b->SetFriendlyName("bad name");
  EXPECT_EQ(b->FriendlyName(), "");
}

TEST_F(ControlBase, FontAndColourComeFromTheParent) {
  TRLPanel *outer = Make<TRLPanel>("Outer");
  TRLPanel *inner = Make<TRLPanel>("Inner", outer);
  TSizedControl *a = Make<TSizedControl>("A", inner);
  TSizedControl *b = Make<TSizedControl>("B", inner);

  TFont bold;
  bold.SetName("Arial");
  bold.SetSize(12);
  // An own font ends the inheritance for this panel, while everything below it still follows.
  outer->SetFont(bold);
  EXPECT_FALSE(outer->ParentFont());
  for (TCustomControl *c : {static_cast<TCustomControl *>(inner), static_cast<TCustomControl *>(a),
                            static_cast<TCustomControl *>(b)}) {
    EXPECT_EQ(c->Font().Name(), "Arial");
    EXPECT_EQ(c->Font().Size(), 12);
    EXPECT_TRUE(c->ParentFont());
  }
  // A change made inside the font object counts as an own font too, so the next change of the
  // panel passes this control by.
  b->FontObject().SetSize(20);
  EXPECT_FALSE(b->ParentFont());
  bold.SetSize(14);
  outer->SetFont(bold);
  EXPECT_EQ(a->Font().Size(), 14);
  EXPECT_EQ(b->Font().Size(), 20);
  // Going back to the parent's font takes effect at once, with size 14, without waiting for
  // another change above.
  b->SetParentFont(true);
  EXPECT_EQ(b->Font().Size(), 14);

  outer->SetColor(clYellow);
  EXPECT_EQ(a->Color(), clYellow);
  // Any colour but white makes a control opaque, white leaves it as it was.
  EXPECT_FALSE(outer->Transparent());
  EXPECT_FALSE(a->Transparent());
  a->SetTransparent(true);
  // White reaches the child as a colour but does not touch its transparency, so the value set just
  // before survives.
  inner->SetColor(clWhite);
  EXPECT_FALSE(inner->Transparent()); // made opaque by the yellow before
  EXPECT_EQ(a->Color(), clWhite);
  EXPECT_TRUE(a->Transparent());
  b->SetColor(clRed);
  EXPECT_FALSE(b->ParentColor());
  // Transparency brings back the parent's colour, so the red is given up for the inner panel's
  // white.
  b->SetTransparent(true);
  EXPECT_TRUE(b->ParentColor());
  EXPECT_EQ(b->Color(), clWhite);
}

TEST_F(ControlBase, AReportTakesWhiteWhenMadeTransparent) {
  TTestPager *report = Make<TTestPager>("Report1");
  report->SetColor(clRed);
  // A report has no control above it to take a colour from, so it falls back to white.
  report->SetTransparent(true);
  EXPECT_EQ(report->Color(), clWhite);
}

TEST_F(ControlBase, EnclosingObjects) {
  TTestPager *report = Make<TTestPager>("Report1");
  auto *group = Make<TTestGroup>("Group1", report);
  auto *band = Make<TRLBand>("Band1", group);
  TSizedControl *label = Make<TSizedControl>("Label1", band);
  EXPECT_EQ(label->FindParentBand(), band);
  EXPECT_EQ(label->FindParentSite(), band);
  // The nearest pager is the group, because a group is a pager as well. The skipper search passes
  // over the group and ends at the report.
  EXPECT_EQ(label->FindParentPager(), group);
  EXPECT_EQ(label->FindParentGroup(), group);
  EXPECT_EQ(label->FindParentReport(), report);
  EXPECT_EQ(label->FindParentSkipper(), report);
  EXPECT_EQ(report->FindParentReport(), report);

  // A pager that is not a group hides the groups above it.
  auto *sub = Make<TTestPager>("Sub1", group);
  auto *subBand = Make<TRLBand>("Band2", sub);
  TSizedControl *inSub = Make<TSizedControl>("Label2", subBand);
  EXPECT_EQ(inSub->FindParentGroup(), nullptr);

  TTestPager *second = Make<TTestPager>("Report2");
  // The chain is linked in both directions: MasterReport follows PriorReport to the first report
  // and FindLastReport follows NextReport to the last.
  second->PriorReport = report;
  report->NextReport = second;
  TSizedControl *late = Make<TSizedControl>("Label3", second);
  EXPECT_EQ(late->MasterReport(), report);
  EXPECT_EQ(label->FindLastReport(), second);

  // The Request methods raise an error where the search finds nothing, naming the control and the
  // missing relation, as in Loose.ParentPager.
  TSizedControl *loose = Make<TSizedControl>("Loose");
  const std::string nf = RLConsts::ActiveLocaleStrings.TextNotFound + ": Loose";
  EXPECT_EQ(ErrorOf([&] { loose->RequestParentPager(); }), nf + ".ParentPager");
  EXPECT_EQ(ErrorOf([&] { loose->RequestParentSkipper(); }), nf + ".ParentSkipper");
  EXPECT_EQ(ErrorOf([&] { loose->RequestParentReport(); }), nf + ".ParentReport");
  EXPECT_EQ(ErrorOf([&] { loose->RequestParentSurface(); }), nf + ".ParentSurface");
}

TEST_F(ControlBase, ThePrintDecision) {
  TTestPager *report = Make<TTestPager>("Report1");
  TSizedControl *c = Make<TSizedControl>("Label1", report);
  c->SetCaption("before");
  std::vector<std::string> calls;
  // The handlers read these flags by reference, so each case can choose the one that refuses.
  bool refusePlain = false, refuseText = false, refuseFilter = false;
  c->BeforePrint.Set("Plain", [&](TObject *, bool &printIt) {
    calls.push_back("plain");
    printIt = !refusePlain;
  });
  c->BeforeText.Set("Text", [&](TObject *, std::string &text, bool &printIt) {
    calls.push_back("text:" + text);
    text = "changed";
    printIt = !refuseText;
  });
  // This event belongs to the report and gets the report as its sender, not the control. It runs
  // last and sees the text as the control's own handler left it: before, changed, changed!.
  report->OnFilterText.Set("Filter", [&](TObject *sender, std::string &text, bool &printIt) {
    EXPECT_EQ(sender, report);
    calls.push_back("filter:" + text);
    text += "!";
    printIt = !refuseFilter;
  });
  // Plain, Text and Filter mark the handler that refuses, and Calls shows that those behind it are
  // not asked. An invisible control calls none of them.
  struct Case {
    bool Visible, Plain, Text, Filter;
    bool Prints;
    std::vector<std::string> Calls;
  } cases[] = {
      {true, false, false, false, true, {"plain", "text:before", "filter:changed"}},
      {false, false, false, false, false, {}},
      {true, true, false, false, false, {"plain"}},
      {true, false, true, false, false, {"plain", "text:before"}},
      {true, false, false, true, false, {"plain", "text:before", "filter:changed"}},
  };
  for (const Case &k : cases) {
    calls.clear();
    // A case that printed leaves changed! behind, so the caption has to be set again.
    c->SetCaption("before");
    c->SetVisible(k.Visible);
    refusePlain = k.Plain;
    refuseText = k.Text;
    refuseFilter = k.Filter;
    EXPECT_EQ(c->CanPrint(), k.Prints);
    EXPECT_EQ(c->PrintIt, k.Prints);
    EXPECT_EQ(calls, k.Calls);
    // A refused print leaves the caption as it was.
    EXPECT_EQ(c->Caption(), k.Prints ? "changed!" : "before");
  }
}

TEST_F(ControlBase, BlankPrintsWhileCompletingOrRetainingABlankRecord) {
  TTestPager *report = Make<TTestPager>("Report1");
  auto *band = Make<TRLBand>("Band1", report);
  TSizedControl *c = Make<TSizedControl>("Label1", band);
  c->SetCaption("text");
  EXPECT_FALSE(c->MustPrintBlank());
  // Completing fills the page with empty bands: the control still prints, but its text comes out
  // empty although the caption holds one.
  report->PagerStatus.Include(psCompleting);
  EXPECT_TRUE(c->MustPrintBlank());
  EXPECT_TRUE(band->Completing());
  EXPECT_EQ(c->MakeCaptionText(), "");
  // Cleared so that the record action alone has to cause the blank print.
  report->PagerStatus = {};
  report->RecordAction = raBlankAndRetain;
  EXPECT_TRUE(c->MustPrintBlank());
  report->RecordAction = raUseIt;
  EXPECT_EQ(c->MakeCaptionText(), "text");
}

TEST_F(ControlBase, BandsNeverSitOnBandsOrPanels) {
  TTestPager *report = Make<TTestPager>("Report1");
  auto *band = Make<TRLBand>("Band1", report);
  auto *panel = Make<TRLPanel>("Panel1", band);
  auto *inner = Make<TRLPanel>("Panel2", panel);
  // A band given a band as parent moves up to that band's own parent, here the report.
  EXPECT_EQ(Make<TRLBand>("Band2", band)->Parent(), report);
  // Panels are climbed one after another, Panel2 and then Panel1, and the first parent that is not
  // a panel is taken, which is Band1. A pager follows the same path.
  EXPECT_EQ(Make<TRLBand>("Band3", inner)->Parent(), band);
  EXPECT_EQ(Make<TTestPager>("Sub1", inner)->Parent(), band);
}

} // namespace
