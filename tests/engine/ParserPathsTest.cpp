// Report formulas that name components and their published properties, the
// report's object and attribute hooks, and the connection secrets that no
// formula may reach.
#include <gtest/gtest.h>

#include "engine/RLParser.h"
#include "platform/data/ZConnection.h"
#include "platform/data/ZDataset.h"

namespace {

// Formulas are evaluated here against a small tree of named components, and the text of each
// result or error is compared with what is expected. A form owns a label, a connection, a query
// and the parser, and the parser finds the others by name through that form. The label's class
// table maps property names to its fields, so a dotted path can be followed to a value and an
// assignment can be checked directly in the C++ object. The tests cover reading, then writing,
// then the report's hooks, and last the connection properties that stay closed to formulas.
enum TTestAlign { alNone, alLeft, alRight };
enum TTestStyle { fsBold, fsItalic, fsUnderline };
const TEnumInfo TestAlignInfo("TTestAlign", {"alNone", "alLeft", "alRight"});
const TEnumInfo TestStyleInfo("TTestStyle", {"fsBold", "fsItalic", "fsUnderline"});

class TTestFont : public TPersistent {
  VLX_CLASS(TTestFont, TPersistent)
public:
  int Size = 10;
};

// The class table is built on the first call and shared from then on. Only members listed here
// have a name that a property lookup can find.
const TClassInfo &TTestFont::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TTestFont>("TTestFont").Integer("Size", &TTestFont::Size).Build();
  return info;
}

// A control with one published property of each kind a formula reads.
class TTestLabel : public TComponent {
  VLX_CLASS(TTestLabel, TComponent)
public:
  using TComponent::TComponent;
  int Width = 65;
  // Larger than a 32-bit integer can hold, so a read that narrowed the value would not give
  // 5000000000.
  int64_t Big = 5000000000;
  bool Visible = true;
  TTestAlign Align = alLeft;
  // Bold and underline without italic: the text form must skip the element between them and gives
  // "fsBold,fsUnderline".
  TSet<TTestStyle> Style{fsBold, fsUnderline};
  double Ratio = 0.25;
  std::string Caption = "Total";
  Variant Extra = Variant(7);
  std::vector<std::string> Lines{"a", "b"};
  TTestFont Font;
  TComponentRef<TComponent> Buddy;
  TNotifyEvent OnClick;
};

const TClassInfo &TTestLabel::StaticClass() {
  static const TClassInfo info = TClassBuilder<TTestLabel>("TTestLabel")
                                     .Integer("Width", &TTestLabel::Width)
                                     .Int64("Big", &TTestLabel::Big)
                                     .Boolean("Visible", &TTestLabel::Visible)
                                     .Enum("Align", TestAlignInfo, &TTestLabel::Align)
                                     .Set("Style", TestStyleInfo, &TTestLabel::Style)
                                     .Float("Ratio", &TTestLabel::Ratio)
                                     .String("Caption", &TTestLabel::Caption)
                                     .VariantProp("Extra", &TTestLabel::Extra)
                                     .Strings("Lines", &TTestLabel::Lines)
                                     .Object<TTestFont>("Font", &TTestLabel::Font)
                                     .Component("Buddy", &TTestLabel::Buddy)
                                     .Event("OnClick", "TNotifyEvent", &TTestLabel::OnClick)
                                     .Build();
  return info;
}

struct ParserPaths : ::testing::Test {
  // The names set here are the ones the formulas use, so renaming a component breaks the expected
  // texts. The fixture keeps plain pointers and deletes none of the components itself; each is
  // created with the form as owner.
  ParserPaths() {
    Form.SetName("Form1");
    Label = new TTestLabel(&Form);
    Label->SetName("Label1");
    // The label is its own buddy, so Label1.Buddy.Buddy.Width goes round twice and still ends at
    // 65.
    Label->Buddy = Label;
    Connection = new TZConnection(&Form);
    Connection->SetName("Conn");
    Connection->HostName = "db.local";
    Connection->Password = "s3cret";
    Connection->Properties.Add("codepage=WIN1252");
    // Kept as the last entry on purpose: the secrets test has a hook that would return the last
    // line of a string list, and it checks this entry by index 1.
    Connection->Properties.Add("password=s3cret");
    Query = new TZQuery(&Form);
    Query->SetName("Query1");
    Query->SetConnection(Connection);
    Parser = new TRLExpressionParser(&Form);
    Parser->SetName("Parser1");
  }

  // Turns any outcome into one comparable text. String results get quotes, so a Boolean read as
  // 'True' differs from a number such as 65, and a raised Exception becomes its class name, a
  // colon and its message.
  std::string Eval(const std::string &formula) {
    try {
      Variant v = Parser->Evaluate(formula);
      return v.IsString() ? "'" + v.AsString() + "'" : v.AsString();
    } catch (const Exception &e) {
      return std::string(e.ClassName()) + ": " + e.Message;
    }
  }

  TComponent Form{nullptr};
  TTestLabel *Label;
  TZConnection *Connection;
  TZQuery *Query;
  TRLExpressionParser *Parser;
};

// Names match without regard to case, and a path may start at the form or at a component below it.
// When a path fails at any step, the error quotes the whole path as written and not just the part
// that failed.
TEST_F(ParserPaths, ReadsComponentsAndPublishedProperties) {
  struct Case {
    const char *formula, *expected;
  } cases[] = {
      {"Label1", "'[TTestLabel]'"},
      {"label1", "'[TTestLabel]'"},
      {"Form1.Label1", "'[TTestLabel]'"},
      {"Form1", "'[TComponent]'"},
      {"Label1.Width", "65"},
      {"Label1.Width * 2", "130"},
      {"Form1.Label1.Caption", "'Total'"},
      {"Label1.Big", "5000000000"},
      {"Label1.Visible", "'True'"},
      {"Label1.Align", "'alLeft'"},
      {"Label1.Style", "'fsBold,fsUnderline'"},
      {"Label1.Ratio", "0.25"},
      {"Label1.Extra", "7"},
      {"Label1.OnClick", "'TNotifyEvent'"},
      {"Label1.Font", "'[TTestFont]'"},
      {"Label1.Font.Size", "10"},
      {"Label1.Buddy.Buddy.Width", "65"},
      {"Parser1.Options", "'poScanComponents'"},
      // kinds a formula cannot read, names that are nowhere, broken paths
      {"Label1.Lines", "EAbort: Undefined identifier \"Label1.Lines\""},
      {"Label1.Nothing", "EAbort: Undefined identifier \"Label1.Nothing\""},
      {"Nobody.Width", "EAbort: Undefined identifier \"Nobody.Width\""},
      {"Label1..Width", "EAbort: Undefined identifier \"Label1..Width\""},
      {"Label1.Font.Size.Bits", "EAbort: Undefined identifier \"Label1.Font.Size.Bits\""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(Eval(c.formula), c.expected) << c.formula;

  // Finding components by name depends on poScanComponents. With the options emptied, the same
  // Label1 that was found above is an undefined identifier.
  Parser->Options = {};
  EXPECT_EQ(Eval("Label1"), "EAbort: Undefined identifier \"Label1\"");
}

// An assignment yields the assigned value as it was written, not the property read back. That is
// why Visible returns 'false' in lower case and Style returns its brackets and its order, while
// the field checks below show what was really stored.
TEST_F(ParserPaths, WritesPublishedProperties) {
  struct Case {
    const char *formula, *result;
  } cases[] = {
      {"Label1.Width := 40", "40"},
      {"Label1.Big := 0 - 3", "-3"},
      {"Label1.Visible := 'false'", "'false'"},
      {"Label1.Align := 'alRight'", "'alRight'"},
      {"Label1.Style := '[fsItalic, fsBold]'", "'[fsItalic, fsBold]'"},
      {"Label1.Ratio := 1 / 8", "0.125"},
      {"Label1.Caption := 'Sum' + 'mary'", "'Summary'"},
      {"Label1.Extra := 'x'", "'x'"},
      {"Label1.Font.Size := 12", "12"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(Eval(c.formula), c.result) << c.formula;
  EXPECT_EQ(Label->Width, 40);
  EXPECT_EQ(Label->Big, -3);
  EXPECT_FALSE(Label->Visible);
  EXPECT_EQ(Label->Align, alRight);
  // Sets compare by content, so the order in '[fsItalic, fsBold]' does not matter.
  EXPECT_EQ(Label->Style, (TSet<TTestStyle>{fsBold, fsItalic}));
  EXPECT_EQ(Label->Ratio, 0.125);
  EXPECT_EQ(Label->Caption, "Summary");
  EXPECT_EQ(Label->Extra.AsString(), "x");
  EXPECT_EQ(Label->Font.Size, 12);
  // All nine assignments reached a property; none was left behind as a named value of the parser.
  EXPECT_EQ(Parser->ValueList.Count(), 0);

  // An unknown element raises instead of falling back to a named value. The count of 2 further
  // down confirms it, as only Lines and Color are in it.
  EXPECT_EQ(Eval("Label1.Align := 'alMiddle'"),
            "EPropertyError: Invalid property element: alMiddle");
  EXPECT_EQ(Eval("Label1.Style := 'fsBold,fsWide'"),
            "EPropertyError: Invalid property element: fsWide");
  // what no property takes becomes a named value of the parser
  EXPECT_EQ(Eval("Label1.Lines := 'c'"), "'c'");
  EXPECT_EQ(Eval("Label1.Color := 5"), "5");
  EXPECT_EQ(Parser->ValueList.Count(), 2);
  // The dotted name is stored whole, so reading the path later finds 5 although the label has no
  // such property.
  EXPECT_EQ(Eval("Label1.Color"), "5");
}

// Records each hook call in order. Every step of a path is first offered to the find hook with the
// object reached so far, starting at the form, whose class is TComponent.
TEST_F(ParserPaths, ReportHooksComeFirst) {
  std::vector<std::string> calls;
  Parser->OnFindAgregate.Handler = [&](TObject *, TPersistent *owner, const std::string &name,
                                       TPersistent *&found) {
    calls.push_back("find " + (owner ? owner->ClassName() : std::string("nil")) + " " + name);
    if (name == "Friendly")
      found = Label;
  };
  // Leaving value untouched passes the question on: Width still reads 65 from the label, while
  // Field, which the label does not publish, gets its value here.
  Parser->OnGetAttribute.Handler = [&](TObject *, TPersistent *owner, const std::string &name,
                                       Variant &value) {
    calls.push_back("get " + owner->ClassName() + " " + name);
    if (name == "Field")
      value = Variant("from the report");
  };
  // Unlike the get hook, this one is not asked about Width, because a published property takes the
  // assignment before it. Only Field arrives here, and setting handled keeps it out of ValueList.
  Parser->OnSetAttribute.Handler = [&](TObject *, TPersistent *owner, const std::string &name,
                                       const Variant &value, bool &handled) {
    calls.push_back("set " + owner->ClassName() + " " + name + " " + value.AsString());
    handled = name == "Field";
  };
  EXPECT_EQ(Eval("Friendly.Width"), "65");
  EXPECT_EQ(Eval("Friendly.Field"), "'from the report'");
  EXPECT_EQ(Eval("Friendly.Field := 3"), "3");
  EXPECT_EQ(Parser->ValueList.Count(), 0);
  EXPECT_EQ(Eval("Friendly.Width := 3"), "3");
  EXPECT_EQ(Label->Width, 3);
  EXPECT_EQ(calls, (std::vector<std::string>{"find TComponent Friendly", "find TTestLabel Width",
                                             "get TTestLabel Width", "find TComponent Friendly",
                                             "find TTestLabel Field", "get TTestLabel Field",
                                             "find TComponent Friendly", "find TTestLabel Field",
                                             "set TTestLabel Field 3", "find TComponent Friendly",
                                             "find TTestLabel Width"}));
}

TEST_F(ParserPaths, ConnectionSecretsAreOutOfReach) {
  // Whatever the hooks would answer, they are not asked about secrets.
  Parser->OnGetAttribute.Handler = [&](TObject *, TPersistent *owner, const std::string &name,
                                       Variant &value) {
    // If asked about a string list, this would hand out its last line, which for the connection's
    // Properties is the password entry. The undefined identifier errors below show that it is not
    // asked.
    if (const TPropInfo *prop = owner->ClassType().FindProperty(name))
      if (prop->Kind == pkStrings)
        value = Variant(prop->GetLines(*owner).back());
  };
  bool setAsked = false;
  Parser->OnSetAttribute.Handler = [&](TObject *, TPersistent *, const std::string &,
                                       const Variant &, bool &handled) {
    setAsked = true;
    handled = true;
  };
  EXPECT_EQ(Eval("Conn.HostName"), "'db.local'");
  EXPECT_EQ(Eval("Query1.Connection.HostName"), "'db.local'");
  // The same properties by other routes: different letter case, through the query's connection,
  // from the form down, and with a further step after the closed name.
  for (const char *formula :
       {"Conn.Password", "conn.PASSWORD", "Query1.Connection.Password", "Form1.Conn.Password",
        "Conn.Properties", "Query1.Connection.Properties", "Conn.Password.Text"})
    EXPECT_EQ(Eval(formula), std::string("EAbort: Undefined identifier \"") + formula + "\"")
        << formula;

  // The assignments raise no error; their result still carries the assigned text. What counts is
  // the state checked afterwards.
  for (const char *formula : {"Conn.Password := 'new'", "Query1.Connection.Password := 'new'",
                              "Conn.Properties := 'password=new'"})
    EXPECT_NE(Eval(formula).find("new"), std::string::npos) << formula;
  // The hook would have claimed any assignment, so one call would be enough to set this flag.
  EXPECT_FALSE(setAsked);
  EXPECT_EQ(Connection->Password, "s3cret");
  EXPECT_EQ(Connection->Properties[1], "password=s3cret");
  // what was assigned stays a value of the parser, apart from the connection
  EXPECT_EQ(Eval("Conn.Password"), "'new'");
}

} // namespace
