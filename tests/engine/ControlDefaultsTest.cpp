// Every published property of the panel, the band and the detail grid: the
// declaration order definitions are read in, the value a new control has, and
// the default the registry declares, which decides what a definition omits.
#include <gtest/gtest.h>

#include <optional>

#include "pagemodel/RLUtils.h"
#include "tests/engine/ControlTestTools.h"

namespace {

// What a property holds after construction: an ordinal, a float, a text, or
// only that it is an object, an empty reference or an unbound event.
struct TExpected {
  // Selects the getter the test uses to read the property, and therefore which field below holds
  // the expected value: Ord for Ordinal, Num for Float, Str for Text. The other kinds carry no
  // value, because the kind itself says what to check.
  enum { Ordinal, Float, Text, Object, NoReference, NoEvent, NoLines } Kind;
  int64_t Ord = 0;
  double Num = 0;
  std::string Str;
  // Looked at for ordinals and texts only. When it is false the value of a new control is still
  // compared, but the default in the registry is not.
  bool HasDefault = true; // the registry declares this value as the default
};

// The helpers fill TExpected by position, so the order of its fields must stay in step with these
// lists.
TExpected Ord(int64_t v, bool hasDefault = true) {
  return {TExpected::Ordinal, v, 0, "", hasDefault};
}
// The flag is false because the test compares a float with the control's value only, not with a
// declared default.
TExpected Num(double v) { return {TExpected::Float, 0, v, "", false}; }
TExpected Str(std::string v, bool hasDefault = true) {
  return {TExpected::Text, 0, 0, std::move(v), hasDefault};
}
// These four need no argument, so the tables share one constant for each kind.
const TExpected Obj{TExpected::Object, 0, 0, "", false};
const TExpected NoRef{TExpected::NoReference, 0, 0, "", false};
const TExpected NoEv{TExpected::NoEvent, 0, 0, "", false};
const TExpected NoLines{TExpected::NoLines, 0, 0, "", false};

using TPropTable = std::vector<std::pair<std::string, TExpected>>;

// The platform's properties that every control publishes first.
TPropTable PlatformProps(int width, int height) {
  // Position and size are listed without a declared default. The caller passes the width and
  // height because they differ by class, for example 64 x 32 for a panel and 185 x 16 for a band.
  return {{"Name", Str("", false)},       {"Tag", Ord(0)},          {"AlignWithMargins", Ord(0)},
          {"Left", Ord(0, false)},        {"Top", Ord(0, false)},   {"Width", Ord(width, false)},
          {"Height", Ord(height, false)}, {"Cursor", Ord(0)},       {"Hint", Str("")},
          {"HelpType", Ord(0)},           {"HelpKeyword", Str("")}, {"HelpContext", Ord(0)}};
}

// Takes the first table by value, so the rows are appended to a copy and the caller's table stays
// as it was.
TPropTable Join(TPropTable a, const TPropTable &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One class to check: the name it is looked up by in the registry, and its properties in the exact
// order the registry must return them.
struct TClassCase {
  const char *ClassName;
  TPropTable Props;
};

// Builds the tables when the test runs and not as constants, because the height of a memo has to
// be measured with the default font.
std::vector<TClassCase> Cases() {
  // Rows follow the alphabet without regard to case, with the events in a second alphabetical run
  // at the end. The test compares by index, so a new property must be entered at its declared
  // place. Sets such as Anchors and Behavior are compared as ordinals, where 0 is the empty set.
  TPropTable panel = {{"Align", Ord(faNone)},
                      {"Alignment", Ord(taLeftJustify)},
                      {"Anchors", Ord(0)},
                      {"AutoExpand", Ord(0)},
                      {"AutoSize", Ord(0)},
                      {"Background", Obj},
                      {"Behavior", Ord(0)},
                      {"Borders", Obj},
                      {"Color", Ord(clWindow, false)},
                      {"Degrade", Obj},
                      {"Font", Obj},
                      {"FriendlyName", Str("", false)},
                      {"Holder", NoRef},
                      {"HoldStyle", Ord(hsAsColumn)},
                      {"InsideMargins", Obj},
                      {"Layout", Ord(tlTop)},
                      {"Margins", Obj},
                      {"ParentColor", Ord(1)},
                      {"ParentFont", Ord(1)},
                      {"RealBounds", Obj},
                      {"SecondHolder", NoRef},
                      {"SecondHoldStyle", Ord(hsAsColumn)},
                      {"Transparent", Ord(1)},
                      {"Visible", Ord(1)},
                      {"AfterPrint", NoEv},
                      {"BeforePrint", NoEv},
                      {"OnDraw", NoEv},
                      {"OnMeasureHeight", NoEv}};
  // Differs from the panel in more than its extra rows: AutoExpand starts on, and there are no
  // rows for Align, Anchors, holders or OnDraw. Publishing one of those on a band would fail the
  // count check.
  TPropTable band = {{"AlignToBottom", Ord(0)},
                     {"AutoExpand", Ord(1)},
                     {"AutoSize", Ord(0)},
                     {"Background", Obj},
                     {"BandType", Ord(btDetail)},
                     {"Borders", Obj},
                     {"CarbonCopies", Ord(1)},
                     {"Color", Ord(clWindow, false)},
                     {"Completion", Ord(ctNone)},
                     {"Computable", Ord(1)},
                     {"Degrade", Obj},
                     {"Font", Obj},
                     {"FriendlyName", Str("", false)},
                     {"GroupIndex", Ord(0)},
                     {"InsideMargins", Obj},
                     {"IntegralHeight", Ord(1)},
                     {"Margins", Obj},
                     {"Options", Ord(0)},
                     {"PageBreaking", Ord(pbNone)},
                     {"ParentColor", Ord(1)},
                     {"ParentFont", Ord(1)},
                     {"RealBounds", Obj},
                     {"Transparent", Ord(1)},
                     {"Visible", Ord(1)},
                     {"AfterPrint", NoEv},
                     {"BeforePrint", NoEv},
                     {"OnMeasureHeight", NoEv}};
  // ColSpacing and ColWidth are floats, so only their starting value of 0 is checked here. Whether
  // they are stored depends on the column count, which StoredOnlyWhenTheyMeanSomething covers.
  TPropTable grid = {{"AutoExpand", Ord(1)},
                     {"AutoSize", Ord(0)},
                     {"Background", Obj},
                     {"Borders", Obj},
                     {"ColCount", Ord(1)},
                     {"Color", Ord(clWindow, false)},
                     {"ColSpacing", Num(0)},
                     {"ColWidth", Num(0)},
                     {"Completion", Ord(ctNone)},
                     {"Computable", Ord(1)},
                     {"Degrade", Obj},
                     {"Font", Obj},
                     {"FriendlyName", Str("", false)},
                     {"GroupIndex", Ord(0)},
                     {"InsideMargins", Obj},
                     {"IntegralHeight", Ord(1)},
                     {"Margins", Obj},
                     {"Organization", Ord(goInRows)},
                     {"PageBreaking", Ord(pbNone)},
                     {"ParentColor", Ord(1)},
                     {"ParentFont", Ord(1)},
                     {"RealBounds", Obj},
                     {"Transparent", Ord(1)},
                     {"Visible", Ord(1)},
                     {"AfterPrint", NoEv},
                     {"BeforePrint", NoEv}};
  // Memos and data memos: one empty line high. Rich texts: an empty source
  // is no line high; they hold the memo's site expander while their list
  // declares none as the default.
  auto memo = [](bool data, bool rich = false) {
    // For rich texts Behavior is expected to be 1, but the comparison with the declared default is
    // switched off, since the two differ. RichTextsDeclareNoBehaviorAsTheDefault checks that
    // default.
    TPropTable t = {
        {"Align", Ord(faNone)},         {"Alignment", Ord(taLeftJustify)}, {"Anchors", Ord(0)},
        {"AutoSize", Ord(1)},           {"Behavior", Ord(1, !rich)},       {"Borders", Obj},
        {"Color", Ord(clWindow, false)}};
    // The list is assembled in pieces so that the optional rows land at their alphabetical place:
    // the data rows between Color and Font, Lines between Layout and ParentColor.
    if (data)
      t.insert(t.end(), {{"DataField", Str("")}, {"DataFormula", Str("")}, {"DataSource", NoRef}});
    t.insert(t.end(), {{"Font", Obj},
                       {"FriendlyName", Str("", false)},
                       {"Holder", NoRef},
                       {"HoldStyle", Ord(hsAsColumn)},
                       {"IntegralHeight", Ord(0)},
                       {"Layout", Ord(tlTop)}});
    // A control has either the three data properties or Lines, not both.
    if (!data)
      t.push_back({"Lines", NoLines});
    t.insert(t.end(), {{"ParentColor", Ord(1)},
                       {"ParentFont", Ord(1)},
                       {"RealBounds", Obj},
                       {"SecondHolder", NoRef},
                       {"SecondHoldStyle", Ord(hsAsColumn)},
                       {"Transparent", Ord(1)},
                       {"Visible", Ord(1)},
                       {"WordWrap", Ord(1)},
                       {"AfterPrint", NoEv},
                       {"BeforePrint", NoEv},
                       {"OnMeasureHeight", NoEv}});
    // The height is that of a single space in the default control font. Measuring it here keeps
    // the test independent of the font metrics of the machine it runs on.
    return Join(PlatformProps(185, rich ? 0 : RLUtils::TextBounds(" ", TControlFont().Font, 0).Y),
                t);
  };
  // DrawData is read as a list of lines and must start empty. DrawHeight and DrawWidth start at 0
  // but, like Width and Height, are not compared with a declared default.
  TPropTable draw = {{"Align", Ord(faNone)},
                     {"Anchors", Ord(0)},
                     {"Angle", Num(0)},
                     {"Behavior", Ord(0)},
                     {"Borders", Obj},
                     {"Brush", Obj},
                     {"Center", Ord(1)},
                     {"Color", Ord(clWindow, false)},
                     {"DrawData", NoLines},
                     {"DrawHeight", Ord(0, false)},
                     {"DrawKind", Ord(dkRectangle)},
                     {"DrawWidth", Ord(0, false)},
                     {"Font", Obj},
                     {"FriendlyName", Str("", false)},
                     {"Holder", NoRef},
                     {"HoldStyle", Ord(hsAsColumn)},
                     {"Options", Ord(0)},
                     {"ParentColor", Ord(1)},
                     {"Pen", Obj},
                     {"RealBounds", Obj},
                     {"SecondHolder", NoRef},
                     {"SecondHoldStyle", Ord(hsAsColumn)},
                     {"Transparent", Ord(1)},
                     {"Visible", Ord(1)},
                     {"AfterPrint", NoEv},
                     {"BeforePrint", NoEv},
                     {"OnMeasureHeight", NoEv}};
  // The memo tables already contain the platform's rows, because the lambda joins them itself.
  // Joining them again here would double the first twelve rows.
  return {{"TRLPanel", Join(PlatformProps(64, 32), panel)},
          {"TRLBand", Join(PlatformProps(185, 16), band)},
          {"TRLDetailGrid", Join(PlatformProps(185, 16), grid)},
          {"TRLMemo", memo(false)},
          {"TRLDBMemo", memo(true)},
          {"TRLRichText", memo(false, true)},
          {"TRLDBRichText", memo(true, true)},
          {"TRLDraw", Join(PlatformProps(48, 48), draw)}};
}

// Gives each test a fresh form to own the controls it creates, which is why the tests do not free
// them.
class ControlDefaults : public ::testing::Test {
protected:
  // Runs before every test, because the class lookups by name need the registry filled.
  // Registering the same classes repeatedly in one process therefore has to be allowed.
  void SetUp() override { RLReport::RegisterClasses(); }
  TOwned<TControlTestForm> form{new TControlTestForm(nullptr)};
};

// Creates each class through the registry and walks its property list beside the expected table,
// comparing name, value and, where asked, declared default at the same index.
TEST_F(ControlDefaults, EveryPublishedPropertyHasItsDefaultAfterConstruction) {
  for (const TClassCase &c : Cases()) {
    SCOPED_TRACE(c.ClassName);
    const TClassInfo &info = Classes::FindClass(c.ClassName);
    TComponent *control = info.CreateComponent(form.get());
    std::vector<const TPropInfo *> props = info.Properties();
    // Must be an ASSERT: the loop indexes both lists with one counter, and a shorter table would
    // be read past its end. A mismatch ends the whole test, so later classes are not checked in
    // that run.
    ASSERT_EQ(props.size(), c.Props.size());
    for (size_t i = 0; i < props.size(); ++i) {
      const TPropInfo &p = *props[i];
      const auto &[name, want] = c.Props[i];
      // Names the property in each failure message, since the checks below would otherwise show
      // bare values.
      SCOPED_TRACE(name);
      EXPECT_EQ(p.Name, name);
      switch (want.Kind) {
      case TExpected::Ordinal:
        EXPECT_EQ(p.GetOrd(*control), want.Ord);
        // A boolean's default is read through AsBoolean and every other ordinal's through AsInt64,
        // so the expected 0 or 1 is turned into a bool first.
        if (want.HasDefault) {
          if (p.Kind == pkBoolean)
            EXPECT_EQ(p.Default.AsBoolean(), want.Ord != 0);
          else
            EXPECT_EQ(p.Default.AsInt64(), want.Ord);
        }
        break;
      // Compared exactly, which works because the expected floats are all 0.
      case TExpected::Float: EXPECT_EQ(p.GetFloat(*control), want.Num); break;
      case TExpected::Text:
        EXPECT_EQ(p.GetStr(*control), want.Str);
        if (want.HasDefault) {
          EXPECT_EQ(p.Default.AsString(), want.Str);
        }
        break;
      case TExpected::Object:
        EXPECT_EQ(p.Kind, pkClass);
        // The object has to exist right after construction, as its own properties are reached
        // through this pointer.
        EXPECT_NE(p.GetObject(*control), nullptr);
        break;
      case TExpected::NoReference:
        EXPECT_EQ(p.Kind, pkComponent);
        EXPECT_EQ(p.GetObject(*control), nullptr);
        break;
      case TExpected::NoLines:
        EXPECT_EQ(p.Kind, pkStrings);
        EXPECT_TRUE(p.GetLines(*control).empty());
        break;
      case TExpected::NoEvent:
        EXPECT_EQ(p.Kind, pkMethod);
        // GetEvent returns a pointer to the event itself, which exists even when no handler is
        // bound. Only Assigned tells the two states apart.
        EXPECT_FALSE(p.GetEvent(*control)->Assigned());
        break;
      }
    }
  }
}

// Guards the gap between value and default: a new rich text holds 1 while the registry declares 0,
// so its Behavior is not at the default even when nobody has changed it.
TEST_F(ControlDefaults, RichTextsDeclareNoBehaviorAsTheDefault) {
  for (const char *name : {"TRLRichText", "TRLDBRichText"})
    EXPECT_EQ(Classes::FindClass(name).FindProperty("Behavior")->Default.AsInt64(), 0) << name;
}

TEST_F(ControlDefaults, FontIsThePlatformDefaultAndFollowsTheParentUnstored) {
  TRLBand *band = new TRLBand(form.get());
  const TPropInfo *font = band->ClassType().FindProperty("Font");
  // The font is reached as a general persistent object, so its Name and Size are read through its
  // own class information and not through the band's.
  auto *f = static_cast<TPersistent *>(font->GetObject(*band));
  EXPECT_EQ(f->ClassType().FindProperty("Name")->GetStr(*f), "MS Sans Serif");
  EXPECT_EQ(f->ClassType().FindProperty("Size")->GetOrd(*f), 8);
  // A new band has ParentFont and ParentColor on, and in that state neither Font nor Color is to
  // be written. Assigning a color explicitly makes Color stored.
  EXPECT_FALSE(font->Stored(*band));
  EXPECT_FALSE(band->ClassType().FindProperty("Color")->Stored(*band));
  band->SetColor(clRed);
  EXPECT_TRUE(band->ClassType().FindProperty("Color")->Stored(*band));
}

// Stored can depend on other properties of the same control, not only on a comparison with the
// default.
TEST_F(ControlDefaults, StoredOnlyWhenTheyMeanSomething) {
  TRLDetailGrid *grid = new TRLDetailGrid(form.get());
  grid->SetName("Grid1");
  const TClassInfo &info = grid->ClassType();
  // With a single column, spacing and column width are not stored. From two columns on both are,
  // even though their values are still 0.
  EXPECT_FALSE(info.FindProperty("ColSpacing")->Stored(*grid));
  EXPECT_FALSE(info.FindProperty("ColWidth")->Stored(*grid));
  // A count below one is raised to one, so the grid keeps at least one column.
  grid->SetColCount(0);
  EXPECT_EQ(grid->ColCount(), 1);
  grid->SetColCount(2);
  EXPECT_TRUE(info.FindProperty("ColSpacing")->Stored(*grid));
  EXPECT_TRUE(info.FindProperty("ColWidth")->Stored(*grid));

  const TPropInfo *friendly = info.FindProperty("FriendlyName");
  EXPECT_FALSE(friendly->Stored(*grid));
  // A friendly name equal to the component's own name is not kept: the property stays empty, and
  // so it would not be stored. A different name is kept and stored.
  grid->SetFriendlyName("Grid1");
  EXPECT_EQ(grid->FriendlyName(), "");
  grid->SetFriendlyName("Records");
  EXPECT_TRUE(friendly->Stored(*grid));
}

} // namespace
