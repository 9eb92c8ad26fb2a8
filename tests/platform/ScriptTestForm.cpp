// The script tests' form, widget classes and test libraries.
#include "ScriptTestForm.h"

#include <algorithm>

// Describes three C++ classes to the script engine, wraps small lambdas into three libraries, and
// runs script text against a form holding two widgets. Each class description is built on the
// first StaticClass call, so it is available even while the libraries, themselves globals, are
// being initialized. RunTest puts a body into a function, hands the text to the form's scripter,
// calls the function and folds the result or the exception into one string.
// RegisterScriptTestLibraries has to run before a script that relies on one of the libraries.
const TEnumInfo WidgetAlignInfo("TWidgetAlign", {"waNone", "waLeft", "waRight"});
// Entries stand in ordinal order. waLeft is 3 here but 1 in WidgetAlignInfo, while waRight is 2 in
// both, so waLeft is the name that shows which enumeration a script expression was resolved
// against.
const TEnumInfo WidgetCornerInfo("TWidgetCorner", {"waTop", "waBottom", "waRight", "waLeft"});
const TEnumInfo WidgetStyleInfo("TWidgetStyleItem", {"wsBold", "wsItalic", "wsUnderline"});
const TIntIdentMap WidgetColorIdents("TWidgetColor", {{0xFF, "wcRed"}, {0xFF0000, "wcBlue"}});
const TEventTypeInfo WidgetPrintEventType{
    "TWidgetPrintEvent", {EventParam<TObject *>("Sender"), EventParam<bool>("PrintIt", true)}};

// Idents, HiddenFromScripts and DefaultProperty name no member: each qualifies the one declared
// just before it, here Color, Password and Items, so reordering the chain changes what they apply
// to. Tally has only a getter, which reports the length of Log; two calls of Add on a new widget
// make it 2.
const TClassInfo &TScriptWidget::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TScriptWidget>("TScriptWidget")
          .Integer("Count", &TScriptWidget::Count)
          .String("Caption", &TScriptWidget::Caption)
          .Boolean("Enabled", &TScriptWidget::Enabled)
          .Enum("Align", WidgetAlignInfo, &TScriptWidget::Align)
          .Enum("Corner", WidgetCornerInfo, &TScriptWidget::Corner)
          .Set("Style", WidgetStyleInfo, &TScriptWidget::Style)
          .Float("Ratio", &TScriptWidget::Ratio)
          .Strings("Lines", &TScriptWidget::Lines)
          .Component("Buddy", &TScriptWidget::Buddy)
          .Integer("Color", &TScriptWidget::Color)
          .Idents(WidgetColorIdents)
          .String("Password", &TScriptWidget::Password)
          .HiddenFromScripts()
          .Event("OnClick", "TNotifyEvent", &TScriptWidget::OnClick)
          .Event("BeforePrint", WidgetPrintEventType, &TScriptWidget::BeforePrint)
          .Event("OnCount", "TWidgetCountEvent", &TScriptWidget::OnCount)
          .Public()
          .Integer("Tally", [](const TScriptWidget &w) { return static_cast<int>(w.Log.size()); })
          .Published()
          .PublicProperty("Bounds", &TScriptWidget::Bounds,
                          [](TScriptWidget &w, const TRect &r) { w.Bounds = r; })
          .IndexedProperty(
              "Items", {Param<int>("Index")}, MemberType<std::string>(),
              [](TScriptWidget &w, TMemberCall &c) {
                // The index stays signed until both bounds are checked. With the three default
                // items 0 to 2 pass, and 3 raises "List index out of bounds (3)".
                int i = c.Arg<int>(0);
                if (i < 0 || i >= static_cast<int>(w.Items.size()))
                  throw EListError("List index out of bounds (" + std::to_string(i) + ")");
                c.Return(w.Items[static_cast<size_t>(i)]);
              },
              [](TScriptWidget &w, TMemberCall &c) {
                // The range check is left to at(): -1 turns into a huge size_t and throws
                // std::out_of_range, not the getter's EListError.
                w.Items.at(static_cast<size_t>(c.Arg<int>(0))) = c.Value<std::string>();
              })
          .DefaultProperty()
          .IndexedProperty("Corners", {Param<TWidgetCorner>("Corner", &WidgetCornerInfo)},
                           MemberType<int>(),
                           [](TScriptWidget &, TMemberCall &c) {
                             // Ten times the ordinal shows how the index was resolved: waLeft as a
                             // corner gives 30, while the ordinal it has as an alignment would
                             // give 10.
                             c.Return(static_cast<int>(c.Arg<TWidgetCorner>(0)) * 10);
                           })
          .PublicMethod(
              "Add", {Param<std::string>("Text")},
              [](TScriptWidget &w, TMemberCall &c) { w.Log.push_back(c.Arg<std::string>(0)); })
          .PublicFunction("Twice", {Param<int>("N")}, MemberType<int>(),
                          [](TScriptWidget &, TMemberCall &c) { c.Return(2 * c.Arg<int>(0)); })
          .PublicMethod("Swap", {VarParam<int>("A"), VarParam<int>("B")},
                        [](TScriptWidget &, TMemberCall &c) {
                          // A is saved first because the next line overwrites it; without the copy
                          // both arguments would end up holding B.
                          int a = c.Arg<int>(0);
                          c.SetArg(0, c.Arg<int>(1));
                          c.SetArg(1, a);
                        })
          .PublicFunction("CornerName", {Param<TWidgetCorner>("Corner", &WidgetCornerInfo)},
                          MemberType<std::string>(),
                          [](TScriptWidget &, TMemberCall &c) {
                            c.Return(WidgetCornerInfo.Name(c.Arg<TWidgetCorner>(0)));
                          })
          .PublicFunction("Self", {}, MemberType<TScriptWidget *>(),
                          [](TScriptWidget &w, TMemberCall &c) { c.Return(&w); })
          .PublicMethod("Fail", {},
                        [](TScriptWidget &, TMemberCall &) { throw EConvertError("bad value"); })
          .PublicMethod("Fire", {},
                        [](TScriptWidget &w, TMemberCall &) {
                          // OnCount takes v by reference. With no handler Count becomes 1; a
                          // handler that sets 5 makes it 5. Count is stored before OnClick fires,
                          // so an OnClick handler already sees the new number.
                          int v = 1;
                          if (w.OnCount)
                            w.OnCount(&w, v);
                          w.Count = v;
                          if (w.OnClick)
                            w.OnClick(&w);
                        })
          .Build();
  return info;
}

const TClassInfo &TScriptSettings::StaticClass() {
  // Constructor() is declared here and for TScriptBox, but not for TScriptWidget, whose
  // constructor takes an owner.
  static const TClassInfo info = TClassBuilder<TScriptSettings>("TScriptSettings")
                                     .Integer("Margin", &TScriptSettings::Margin)
                                     .Constructor()
                                     .Build();
  return info;
}

const TClassInfo &TScriptBox::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TScriptBox>("TScriptBox")
          .PublicMethod("FormShow", {Param<TObject *>("Sender")},
                        [](TScriptBox &b, TMemberCall &c) {
                          // A nil Sender is accepted and recorded differently. FormShow(W1),
                          // FormShow(nil) and BSimClick(W1) in turn leave "show;show nil;yes;" in
                          // Shown.
                          b.Shown += c.Arg<TObject *>(0) ? "show;" : "show nil;";
                        })
          .PublicMethod("BSimClick", {Param<TObject *>("Sender")},
                        [](TScriptBox &b, TMemberCall &) { b.Shown += "yes;"; })
          .Constructor()
          .Build();
  return info;
}

const TScriptLibrary TestExplicitLibrary =
    TScriptLibrary("TatTestLibrary", "TestLib")
        .Procedure("Fill",
                   {Param<double>("Value"), VarParam<std::string>("L1"),
                    VarParam<std::string>("L2"), VarParam<std::string>("L3"),
                    VarParam<std::string>("L4")},
                   [](TMemberCall &c) {
                     // Value is declared as a double but read as a string, so 5 arrives as "5" and
                     // the four var arguments become "a5", "b5", "c5" and "d5".
                     std::string v = c.Arg<std::string>(0);
                     c.SetArg(1, "a" + v);
                     c.SetArg(2, "b" + v);
                     c.SetArg(3, "c" + v);
                     c.SetArg(4, "d" + v);
                   })
        .Function("Bump", {VarParam<int>("N")}, MemberType<int>(),
                  [](TMemberCall &c) {
                    // The var argument and the result differ on purpose, so a test can tell them
                    // apart: with n = 4, n becomes 5 and the result is 50, which makes Bump(n) + n
                    // equal 55.
                    int n = c.Arg<int>(0) + 1;
                    c.SetArg(0, n);
                    c.Return(n * 10);
                  })
        .Function("Crypt", {Param<Variant>("A"), Param<Variant>("B")}, MemberType<Variant>(),
                  [](TMemberCall &) {})
        .Constant("cTipoA", Variant(0))
        .Constant("cTipoB", Variant(1))
        .Class(TScriptBox::StaticClass());

const TScriptLibrary TestAutoLibrary =
    TScriptLibrary("TatAutoLibrary", "AutoLib")
        .Function("Half", {Param<double>("X")}, MemberType<double>(),
                  [](TMemberCall &c) { c.Return(c.Arg<double>(0) / 2); })
        .Function("Twice", {Param<int>("X")}, MemberType<int>(),
                  [](TMemberCall &c) { c.Return(c.Arg<int>(0) * 2); })
        .Procedure("Touch", {OptParam<int>("Times")},
                   [](TMemberCall &c) {
                     // Times may be left out, so the argument count is checked before the argument
                     // is read. Touch without arguments and Touch(0) do nothing; Touch(-1) raises.
                     if (c.Args.size() == 1 && c.Arg<int>(0) < 0)
                       throw EConvertError("negative");
                   })
        .Constant("cAuto", Variant(7))
        .Constant("cNull", Variant::Null())
        .Constant("cEmpty", Variant())
        .ExceptionClass<Exception>("Exception")
        .ExceptionClass<EConvertError>("EConvertError")
        .ExceptionClass<EDivByZero>("EDivByZero");

const TScriptLibrary TestBothLibrary =
    TScriptLibrary("TatBothLibrary", "BothLib").Constant("cBoth", Variant(3));

void RegisterScriptTestLibraries() {
  ScriptLibraries::RegisterLibrary(TestExplicitLibrary, false);
  ScriptLibraries::RegisterLibrary(TestAutoLibrary, true);
  // The repeated registration is a test case: LibrariesToLoad must still list this library once.
  ScriptLibraries::RegisterLibrary(TestAutoLibrary, true);
  ScriptLibraries::RegisterLibrary(TestBothLibrary, false);
  // Registered as explicit first and automatic second; cBoth must then resolve without a uses
  // entry.
  ScriptLibraries::RegisterLibrary(TestBothLibrary, true);
}

// Makes one call per library, even for the two that were registered twice.
void UnRegisterScriptTestLibraries() {
  ScriptLibraries::UnRegisterLibrary(TestExplicitLibrary);
  ScriptLibraries::UnRegisterLibrary(TestAutoLibrary);
  ScriptLibraries::UnRegisterLibrary(TestBothLibrary);
}

TScriptTestForm::TScriptTestForm() {
  // Runs for each form, so the same classes are registered again whenever a test creates another
  // one.
  Classes::RegisterClass(TScriptWidget::StaticClass());
  Classes::RegisterClass(TScriptSettings::StaticClass());
  Root = new TComponent(nullptr);
  Root->SetName("Form1");
  W1 = new TScriptWidget(Root);
  W1->SetName("W1");
  W2 = new TScriptWidget(Root);
  W2->SetName("W2");
  W1->Buddy = W2;
  Scripter = new TatPascalFormScripter(Root);
  Scripter->SetName("S1");
}

// The widgets and the scripter were created with Root as their owner and go with it, so W1, W2 and
// Scripter must not be used or freed after this.
TScriptTestForm::~TScriptTestForm() { Root->Free(); }

void TScriptTestForm::Script(const std::string &text) { Scripter->SourceCode.SetText(text); }

std::string RunTest(TScriptTestForm &form, const std::string &body,
                    const std::string &declarations) {
  // Declarations must end in a newline, or "function Test" would share their last line and the
  // line arithmetic below would be off by one.
  form.Script(declarations + "function Test: Variant; begin\n" + body + "\nend;\n");
  try {
    std::vector<Variant> none;
    Variant v = form.Scripter->CallRoutine("Test", none);
    return Variant::TypeName(v.Type()) + ":" + Variants::VarToStr(v);
  } catch (const EScriptError &e) {
    int shift = static_cast<int>(std::count(declarations.begin(), declarations.end(), '\n'));
    std::string at =
        e.Line > shift ? "!" + std::to_string(e.Line - shift) : "!decl " + std::to_string(e.Line);
    // A column of zero or less means that no column is known, and it is left out.
    if (e.Column > 0)
      at += ":" + std::to_string(e.Column);
    return at;
  } catch (const Exception &e) {
    return std::string("#") + e.ClassName() + ":" + e.Message;
  }
}
