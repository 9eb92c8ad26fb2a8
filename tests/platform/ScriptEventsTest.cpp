// Weak references to objects, and events: hooks beside the own handler under
// each set mode, argument cells shared along the chain, RestoreEvents,
// assigning again and nil, the definition reader's method look-up, inert
// components, and events inside the call bound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptTestForm.h"
#include "platform/streaming/FormText.h"
#include "platform/system/Streams.h"

namespace {

// The references are locals that outlive the object, so they can still be asked after Free. Each
// of them has to learn of the object's end without any call that clears it.
TEST(WeakRef, AnswersNullOnceTheObjectHasGone) {
  auto *c = new TComponent(nullptr);
  // The copy is made while the object is alive. It must follow the object by itself, which is why
  // it is checked separately after Free.
  TWeakRef a(c), b = a;
  EXPECT_EQ(a.Get(), c);
  EXPECT_TRUE(a == b);
  c->Free();
  EXPECT_EQ(a.Get(), nullptr);
  EXPECT_TRUE(b.Expired());
  // A reference that was never given an object has to be told apart from one whose object has
  // gone: the first is neither set nor expired, the second is expired.
  TWeakRef none;
  EXPECT_FALSE(none.IsSet());
  EXPECT_FALSE(none.Expired());
}

// Drives one event and the broker from C++ with no script source at all, so a failure here lies in
// the ordering of hooks and not in the language.
TEST(EventHooks, RunBesideTheOwnHandlerInEachMode) {
  struct Case {
    TEventSetMode Mode;
    std::string Order;
  } cases[] = {
      {esAddEventOnBottom, "own,hook"},
      {esAddEventOnTop, "hook,own"},
      {esReplaceEvent, "hook"},
  };
  for (const Case &c : cases) {
    TComponent form(nullptr);
    auto *scripter = new TatPascalFormScripter(&form);
    // Declared after the form and so destroyed before it. RestoreEvents has taken the hook off by
    // the end of the pass.
    TEvent<void(TObject *, bool &)> ev;
    std::string order;
    ev.Set("Own", [&](TObject *, bool &printIt) {
      order += order.empty() ? "own" : ",own";
      printIt = false;
    });
    scripter->EventSetMode = c.Mode;
    // Starts as true, so only a hook that really ran after the own handler and read its False can
    // turn it false.
    bool seen = true;
    scripter->EventBroker().SetEvent(form, ev, [&](TEventArgs &args) {
      order += order.empty() ? "hook" : ",hook";
      // args[0] is the sender and args[1] points at the caller's own bool. Only in this mode has
      // the own handler already written to it when the hook runs; in the other two it runs later
      // or not at all.
      if (c.Mode == esAddEventOnBottom)
        seen = *static_cast<bool *>(args[1].Ptr);
    });
    bool printIt = true;
    ev(&form, printIt);
    EXPECT_EQ(order, c.Order) << c.Mode;
    if (c.Mode == esAddEventOnBottom) {
      EXPECT_FALSE(seen);
    }
    scripter->EventBroker().RestoreEvents();
    // Both handlers append to this string, so it is emptied before the second call; otherwise the
    // first call's entries would hide whether the hook is still there.
    order.clear();
    ev(&form, printIt);
    EXPECT_EQ(order, "own");
    EXPECT_FALSE(ev.HasHooks());
  }
}

// SetUp runs before each test, while TearDown undoes only the libraries. The other three
// registrations are therefore repeated from test to test and have to bear it.
class ScriptEvents : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterScriptTestLibraries();
    Scripting::RegisterClasses();
    Classes::RegisterClass(TScriptWidget::StaticClass());
    ComponentReader::RegisterInertClass("TScriptChart");
  }
  void TearDown() override { UnRegisterScriptTestLibraries(); }

  // Reads a definition whose W1.BeforePrint is bound to the script's own
  // routine OwnPrint, with hooks and other routines around it.
  static void ReadDefinition(TComponent *root, const std::string &script,
                             const std::string &bound = "OwnPrint") {
    std::string lines;
    std::string text = script;
    size_t start = 0;
    // The <= lets the piece after the last newline through, even an empty one: at start == size no
    // newline is found, one empty line is added, and start becomes size + 1, which ends the loop.
    while (start <= text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos)
        end = text.size();
      std::string line = text.substr(start, end - start);
      std::string quoted;
      // Doubles each apostrophe, as a quoted string in the form text requires: Note('own') is
      // written as 'Note(''own'')'. A single one would end the string early and break the
      // definition.
      for (char ch : line)
        quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
      lines += "\n      '" + quoted + "'";
      start = end + 1;
    }
    // S1 stands last, so W1 names its handler before the source that declares it has been read.
    // The binding can only be settled once the scripter is there.
    std::string form = "object Form1: TForm1\n"
                       "  object W1: TScriptWidget\n"
                       "    BeforePrint = " +
                       bound +
                       "\n"
                       "  end\n"
                       "  object Chart1: TScriptChart\n"
                       "  end\n"
                       "  object S1: TatPascalFormScripter\n"
                       "    SourceCode.Strings = (" +
                       lines +
                       ")\n"
                       "  end\n"
                       "end\n";
    std::string bytes = FormData::WriteResource(FormText::Parse(form));
    TBytesStream stream(bytes);
    ComponentReader::ReadComponentRes(stream, root, Scripting::MethodLookup());
  }

  // Empties the log as it reads it, so each check sees only the events since the previous one.
  static std::string Log(TScriptWidget *w) {
    std::string out;
    for (const std::string &s : w->Log)
      out += (out.empty() ? "" : ",") + s;
    w->Log.clear();
    return out;
  }
};

// Declarations only; a test adds its main block after them or leaves it out. Note records the
// value of PrintIt on entry, so "own:T,hook:F" shows both the order and that the hook saw the own
// handler's False.
const char *const kHandlers =
    "procedure Note(Who: string; PrintIt: Boolean);\n"
    "begin if PrintIt then W1.Add(Who + ':T') else W1.Add(Who + ':F') end;\n"
    "procedure OwnPrint(Sender: TObject; var PrintIt: Boolean);\n"
    "begin Note('own', PrintIt); PrintIt := False end;\n"
    "procedure Hook(Sender: TObject; var PrintIt: Boolean); begin Note('hook', PrintIt) end;\n"
    "procedure Hook2(Sender: TObject; var PrintIt: Boolean); begin Note('hook2', PrintIt) end;\n"
    "procedure Unhook; begin W1.BeforePrint := nil end;\n"
    "procedure OneArg(Sender: TObject); begin end;\n";

// On the bottom, the own handler logs T and sets False, and the hook then logs F. On top, the hook
// still sees T. When the hook replaces the own handler nobody sets False, so Print answers true.
TEST_F(ScriptEvents, HooksJoinTheStreamBoundHandlerUnderEachMode) {
  struct Case {
    TEventSetMode Mode;
    const char *Log;
    bool PrintIt;
  } cases[] = {
      {esAddEventOnBottom, "own:T,hook:F", false},
      {esAddEventOnTop, "hook:T,own:T", false},
      {esReplaceEvent, "hook:T", true},
  };
  for (const Case &c : cases) {
    TOwned<TComponent> root(new TComponent(nullptr));
    ReadDefinition(root.get(), std::string(kHandlers) + "begin W1.BeforePrint := Hook end.");
    auto *w1 = static_cast<TScriptWidget *>(root->FindComponent("W1"));
    auto *s1 = static_cast<TatPascalFormScripter *>(root->FindComponent("S1"));
    EXPECT_EQ(w1->BeforePrint.MethodName, "OwnPrint");
    // The runner's three calls.
    s1->EventBroker().RestoreEvents();
    // Chosen before the main block runs, because the assignment in that block is what adds the
    // hook.
    s1->EventSetMode = c.Mode;
    s1->RunMainBlock();
    EXPECT_EQ(w1->Print(), c.PrintIt) << c.Mode;
    EXPECT_EQ(Log(w1), c.Log) << c.Mode;
    // RestoreEvents gives the own handler back, alone.
    s1->EventBroker().RestoreEvents();
    EXPECT_FALSE(w1->Print());
    EXPECT_EQ(Log(w1), "own:T");
  }
}

// A second assignment to the same event must not stack up: Hook2 takes Hook's place ahead of the
// own handler and the count stays at 1.
TEST_F(ScriptEvents, AssigningAgainReplacesTheHookInPlaceAndNilRemovesIt) {
  TOwned<TComponent> root(new TComponent(nullptr));
  ReadDefinition(root.get(), std::string(kHandlers) +
                                 "begin W1.BeforePrint := Hook; W1.BeforePrint := Hook2 end.");
  auto *w1 = static_cast<TScriptWidget *>(root->FindComponent("W1"));
  auto *s1 = static_cast<TatPascalFormScripter *>(root->FindComponent("S1"));
  s1->EventSetMode = esAddEventOnTop;
  s1->RunMainBlock();
  w1->Print();
  EXPECT_EQ(Log(w1), "hook2:T,own:T");
  EXPECT_EQ(s1->EventBroker().HookCount(), 1);
  std::vector<Variant> none;
  // Assigning nil takes away only what the script added; the handler bound by the definition goes
  // on running.
  s1->CallRoutine("Unhook", none);
  w1->Print();
  EXPECT_EQ(Log(w1), "own:T");
  EXPECT_EQ(s1->EventBroker().HookCount(), 0);
}

// BeforePrint passes two arguments and OneArg takes one. Both ways to bind it are tried: by name
// in the definition, which fails during reading, and by assignment, which fails when the main
// block runs.
TEST_F(ScriptEvents, ARoutineOfAnotherArityIsRefused) {
  TOwned<TComponent> root(new TComponent(nullptr));
  try {
    ReadDefinition(root.get(), kHandlers, "OneArg");
    ADD_FAILURE() << "the look-up bound a routine of the wrong arity";
  } catch (const EScriptError &e) {
    EXPECT_NE(e.Message.find("OneArg"), std::string::npos) << e.Message;
    EXPECT_NE(e.Message.find("BeforePrint"), std::string::npos) << e.Message;
  }
  // A new root, since the first reading was broken off. Here the definition binds the fitting
  // OwnPrint, so reading succeeds and only the assignment can raise.
  TOwned<TComponent> other(new TComponent(nullptr));
  ReadDefinition(other.get(), std::string(kHandlers) + "begin W1.BeforePrint := OneArg end.");
  auto *s1 = static_cast<TatPascalFormScripter *>(other->FindComponent("S1"));
  EXPECT_THROW(s1->RunMainBlock(), EScriptError);
}

// Reading the definition with Chart1 in it succeeds; the refusal comes when the assignment runs,
// and it has to name the component.
TEST_F(ScriptEvents, EventsOfInertComponentsCannotBeSet) {
  TOwned<TComponent> root(new TComponent(nullptr));
  ReadDefinition(root.get(), std::string(kHandlers) + "begin Chart1.OnClick := OneArg end.");
  auto *s1 = static_cast<TatPascalFormScripter *>(root->FindComponent("S1"));
  try {
    s1->RunMainBlock();
    ADD_FAILURE() << "an inert component's event was set";
  } catch (const EScriptError &e) {
    EXPECT_NE(e.Message.find("Chart1"), std::string::npos) << e.Message;
  }
}

TEST_F(ScriptEvents, EventsWithAndWithoutDeclaredParameters) {
  TScriptTestForm form;
  form.Script("procedure Counted(Sender: TObject; var Value: Integer);\n"
              "begin Value := Value + 41 end;\n"
              "procedure Clicked(Sender: TObject);\n"
              "begin TScriptWidget(Sender).Caption := 'clicked ' + TScriptWidget(Sender).Name "
              "end;\n"
              "begin W1.OnCount := Counted; W1.OnClick := Clicked end.");
  form.Scripter->RunMainBlock();
  // Counted adds 41 through its var parameter, so 1 comes back as 42 in the caller's own variable.
  int v = 1;
  form.W1->OnCount(form.W1, v); // hooks run without an own handler too
  EXPECT_EQ(v, 42);
  form.W1->OnClick(form.W1);
  EXPECT_EQ(form.W1->Caption, "clicked W1");
}

// Each Fire enters the script anew from C++. The bound has to count across these entries; if it
// began again with each event, the chain would use up the native stack.
TEST_F(ScriptEvents, EventsCountInTheCallBound) {
  TScriptTestForm form;
  form.Script("procedure Again(Sender: TObject); begin W1.Fire end;\n"
              "begin W1.OnClick := Again; W1.Fire end.");
  try {
    form.Scripter->RunMainBlock();
    ADD_FAILURE() << "an endless chain of events ran";
  } catch (const EScriptError &e) {
    EXPECT_NE(e.Text.find("Too many nested calls"), std::string::npos) << e.Message;
  }
}

// The object is reached in two ways after it is freed, through a global that kept it and through
// its component name. Both must raise a script error at the line of the access.
TEST_F(ScriptEvents, AFreedObjectRaisesAndIsNeverFollowed) {
  TScriptTestForm form;
  form.Script("var Keep: TObject;\n"
              "procedure Take; begin Keep := W2 end;\n"
              "function KeptName: string; begin Result := Keep.Name end;\n"
              "function ByName: string; begin Result := W2.Name end;\n"
              "function SameAsNil: Boolean; begin Result := Keep = nil end;\n");
  std::vector<Variant> none;
  form.Scripter->CallRoutine("Take", none);
  EXPECT_EQ(form.Scripter->CallRoutine("KeptName", none).AsString(), "W2");
  form.W2->Free();
  for (const char *routine : {"KeptName", "ByName"}) {
    try {
      form.Scripter->CallRoutine(routine, none);
      ADD_FAILURE() << routine;
    } catch (const EScriptError &e) {
      EXPECT_NE(e.Text.find("freed"), std::string::npos) << e.Message;
      EXPECT_EQ(e.Line, 3 + (routine[0] == 'B'));
    }
  }
  // A variable whose object has gone is not equal to nil, so a script cannot mistake a freed
  // object for one never assigned.
  EXPECT_FALSE(form.Scripter->CallRoutine("SameAsNil", none).AsBoolean());
}

// A hook that stayed would call into a scripter that no longer exists. The event has no own
// handler, so without the hook it must count as unassigned.
TEST_F(ScriptEvents, AFreedScripterLeavesNoHookBehind) {
  TScriptTestForm form;
  form.Script("procedure Clicked(Sender: TObject); begin W1.Caption := 'x' end;\n"
              "begin W1.OnClick := Clicked end.");
  form.Scripter->RunMainBlock();
  EXPECT_TRUE(form.W1->OnClick.HasHooks());
  form.Scripter->Free();
  EXPECT_FALSE(form.W1->OnClick.Assigned());
}

} // namespace
