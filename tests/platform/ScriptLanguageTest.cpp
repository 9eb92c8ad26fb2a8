// The script language: one table of scripts and what they answer (a value,
// or an error with its line and column) over statements, operators,
// priorities, sets, enumerations typed by context and conversions; compile
// errors; and the bounds on nesting, calls and statements.
#include <gtest/gtest.h>

#include <string>

#include "ScriptTestForm.h"

namespace {

// Libraries are registered before each test and withdrawn after it. The forms are locals of the
// test bodies, so they are gone before TearDown runs.
class ScriptLanguage : public ::testing::Test {
protected:
  void SetUp() override { RegisterScriptTestLibraries(); }
  void TearDown() override { UnRegisterScriptTestLibraries(); }
};

struct Case {
  const char *Body;
  const char *Expected;
  // Placed ahead of the tested body and counted apart from it, so adding a line here does not move
  // the positions expected for the body.
  const char *Declarations = "";
};

// Some rows need working out. 17 mod 5 * 2 groups to the left: 2 * 2 = 4. 6 and 3 or 8 works on
// bits: 2 or 8 = 10. The loop with Continue at 3 and Break at 5 adds 1 + 2 + 4 = 7. The TDateTime
// row ends at day 3 counted from 30 December 1899, which is 1/2/1900. String positions start at 1,
// so s[4] of 'abc' is an error.
TEST_F(ScriptLanguage, TableOfScripts) {
  // waLeft belongs to two enumerations and takes its value from the property it meets: 3 for
  // Corner and 1 for Align, hence 31; assigning Corner to Align is refused. A field of W1.Bounds
  // cannot be set directly, so the record is read, changed and assigned back whole. A script may
  // free what it created, but only once, and may not free the form's W2.
  const Case cases[] = {
      // literals
      {"Result := 42", "Integer:42"},
      {"Result := $FF", "Integer:255"},
      {"Result := 1.5e2", "Double:150"},
      {"Result := 'it''s'#33#$21", "String:it's!!"},
      {"Result := True", "Boolean:True"},
      {"Result := 3000000000", "Int64:3000000000"},
      // priorities and left grouping
      {"Result := 2 + 3 * 4", "Integer:14"},
      {"Result := (2 + 3) * 4", "Integer:20"},
      {"Result := 10 - 4 - 3", "Integer:3"},
      {"Result := 100 div 10 div 5", "Integer:2"},
      {"Result := 17 mod 5 * 2", "Integer:4"},
      {"Result := -2 * 3", "Integer:-6"},
      {"Result := 7 / 2", "Double:3.5"},
      {"Result := not False and False", "Boolean:False"},
      {"Result := 1 + 2 = 3", "Boolean:True"},
      {"Result := 1 < 2 = True", "Boolean:True"},
      {"Result := 6 and 3 or 8", "Integer:10"},
      {"Result := 'a' + 'b' + 'c'", "String:abc"},
      {"Result := '2' + 3", "Double:5"},
      {"Result := 'b' > 'a'", "Boolean:True"},
      {"Result := 5 <> 5", "Boolean:False"},
      {"Result := 2 <= 2", "Boolean:True"},
      {"Result := 3 >= 4", "Boolean:False"},
      {"Result := cNull + 1", "Null:"},
      // short-circuit: the right side would divide by zero
      {"Result := False and (1 div 0 = 0)", "Boolean:False"},
      {"Result := True or (1 div 0 = 0)", "Boolean:True"},
      {"Result := True and (1 div 0 = 0)", "!2"},
      // statements
      {"if 1 > 2 then Result := 'a' else Result := 'b'", "String:b"},
      {"Result := 0; while Result < 5 do Result := Result + 2", "Integer:6"},
      {"Result := 0; repeat Result := Result + 1 until Result = 3", "Integer:3"},
      {"Result := 0; for i := 1 to 4 do Result := Result + i", "Integer:10", "var i: Integer;\n"},
      {"Result := ''; for i := 3 downto 1 do Result := Result + IntToText(i)", "String:321",
       "var i: Integer;\nfunction IntToText(n: Integer): string; begin Result := n end;\n"},
      // for bounds are evaluated once
      {"n := 3; Result := 0; for i := 1 to n do begin n := 10; Result := Result + 1 end",
       "Integer:3", "var i, n: Integer;\n"},
      {"Result := 0; for i := 5 to 1 do Result := 1", "Integer:0", "var i: Integer;\n"},
      {"Result := 0; for i := 1 to 10 do begin if i = 3 then Continue; if i = 5 then Break; "
       "Result := Result + i end",
       "Integer:7", "var i: Integer;\n"},
      {"Result := 1; Exit; Result := 2", "Integer:1"},
      {"case 5 of 1: Result := 'one'; 2..6: Result := 'few' else Result := 'many' end",
       "String:few"},
      {"case 'x' of 'a'..'m': Result := 1; 'n'..'z': Result := 2 end", "Integer:2"},
      {"case 'abc' of 'x': Result := 1; 'abc': Result := 2 end", "Integer:2"},
      {"case 9 of 1: Result := 1 else Result := 0; Result := Result + 5 end", "Integer:5"},
      {"case W1.Corner of waBottom: Result := 'b'; waTop: Result := 't' end", "String:t"},
      {"with W1 do begin Caption := 'x'; Result := Caption + W1.Caption end", "String:xx"},
      {"with W1, Buddy do Result := Name", "String:W2"},
      {"with W1.Self do Caption := 'dyn'; Result := W1.Caption", "String:dyn"},
      {"with W1.Self do Result := NoSuchMember", "!2"},
      {"r.Left := 1; r.Bottom := 4; with r do Result := Left + Bottom", "Integer:5",
       "var r: TRect;\n"},
      {"try Result := 1 div 0 except Result := 'caught' end", "String:caught"},
      {"try W1.Fail except on E: EDivByZero do Result := 1; on E: EConvertError do Result := "
       "E.ClassName + ':' + E.Message end",
       "String:EConvertError:bad value"},
      {"try W1.Fail except on EDivByZero do Result := 1 else Result := 2 end", "Integer:2"},
      {"try try W1.Fail finally Result := 5 end except Result := Result + 1 end", "Integer:6"},
      {"try raise EConvertError.Create('mine') except on E: Exception do Result := E.Message end",
       "String:mine"},
      {"try try W1.Fail except raise end except on E: EConvertError do Result := 'again' end",
       "String:again"},
      {"raise EConvertError.Create('out')", "#EConvertError:out"},
      {"s := 'abc'; s[2] := 'X'; Result := s + s[3]", "String:aXcc", "var s: string;\n"},
      {"Result := cLimit * 2", "Integer:20", "const cLimit = 10;\n"},
      {"Result := 0;;; begin end", "Integer:0"},
      // routines, var parameters and recursion
      {"Result := Fact(5)", "Integer:120",
       "function Fact(n: Integer): Integer; begin if n <= 1 then Result := 1 else Result := n * "
       "Fact(n - 1) end;\n"},
      {"a := 1; b := 2; SwapThem(a, b); Result := a * 10 + b", "Integer:21",
       "var a, b: Integer;\nprocedure SwapThem(var x, y); var t: Variant; begin t := x; x := y; y "
       ":= t end;\n"},
      {"Result := Later", "String:later",
       "function Later: string; begin Result := Tail end;\nfunction Tail: string; begin Result "
       ":= 'later' end;\n"},
      // conversions at typed assignments, and values that do not fit
      {"i := '12'; Result := i + 1", "Integer:13", "var i: Integer;\n"},
      {"i := 2.5; Result := i", "Integer:2", "var i: Integer;\n"},
      {"d := 3; Result := d", "Double:3", "var d: Double;\n"},
      {"s := 12; Result := s + '!'", "String:12!", "var s: string;\n"},
      {"b := 1; Result := b", "Boolean:True", "var b: Boolean;\n"},
      {"t := 2; Result := t + 1", "Date:1/2/1900", "var t: TDateTime;\n"},
      {"Result := (i = 0) and (s = '') and not b and (o = nil) and VarIsEmpty2(v)", "Boolean:True",
       "var i: Integer; s: string; b: Boolean; o: TObject; v: Variant;\n"
       "function VarIsEmpty2(x): Boolean; begin Result := x = cEmpty end;\n"},
      {"Result := IntToText(s)", "Boolean:True",
       "var s: string;\nfunction IntToText(v: string): Boolean; begin Result := v = '' end;\n"},
      {"i := 'abc'", "!2", "var i: Integer;\n"},
      {"i := 3000000000", "!2", "var i: Integer;\n"},
      {"o := 5", "!2", "var o: TObject;\n"},
      {"Result := 'x' * 2", "!2"},
      {"Result := 1 div 0", "!2"},
      // sets and enumerations typed by property, parameter and comparison
      {"W1.Corner := waLeft; W1.Align := waLeft; Result := Ord2(W1.Corner) * 10 + "
       "Ord2(W1.Align)",
       "Integer:31", "function Ord2(v: Variant): Integer; begin Result := v end;\n"},
      {"W1.Corner := waRight; Result := W1.Corner = waRight", "Boolean:True"},
      {"W1.Align := waRight; Result := waRight = W1.Align", "Boolean:True"},
      {"Result := W1.CornerName(waLeft)", "String:waLeft"},
      {"Result := W1.Corners[waLeft]", "Integer:30"},
      {"k := waLeft; Result := W1.CornerName(k)", "String:waLeft", "var k: TWidgetCorner;\n"},
      {"W1.Corner := waLeft; W1.Align := W1.Corner", "!2"},
      {"W1.Style := [wsBold, wsUnderline]; Result := (wsBold in W1.Style) and not (wsItalic in "
       "W1.Style)",
       "Boolean:True"},
      {"W1.Style := [wsBold] + [wsItalic] - [wsBold]; Result := W1.Style = [wsItalic]",
       "Boolean:True"},
      {"W1.Style := []; Result := W1.Style <> [wsBold]", "Boolean:True"},
      {"Result := 3 in [1, 2..4]", "Boolean:True"},
      {"Result := 'q' in ['a'..'f']", "Boolean:False"},
      {"W1.Style := [waLeft]", "!2"},
      {"W1.Color := wcBlue; Result := W1.Color", "Integer:16711680"},
      // members of objects
      {"W1.Count := '7'; Result := W1.Count * 2", "Integer:14"},
      {"W1.Enabled := False; Result := W1.Enabled", "Boolean:False"},
      {"W1.Ratio := 1; Result := W1.Ratio / 4", "Double:0.25"},
      {"W1.Lines := 'a'#13#10'b'; Result := W1.Lines", "String:a\r\nb\r\n"},
      {"Result := W1.Buddy.Name", "String:W2"},
      {"W1.Buddy := nil; Result := W1.Buddy = nil", "Boolean:True"},
      {"Result := W1.Buddy = W2", "Boolean:True"},
      {"Result := W1.Buddy = W1", "Boolean:False"},
      {"W1.Add('x'); W1.Add('y'); Result := W1.Tally", "Integer:2"},
      {"W1.Tally := 5", "!2"},
      {"Result := W1.Twice(21)", "Integer:42"},
      {"Result := W1[1] + W1.Items[2]", "String:onetwo"},
      {"W1[0] := 'nil'; Result := W1.Items[0]", "String:nil"},
      {"a := 1; b := 2; W1.Swap(a, b); Result := a * 10 + b", "Integer:21", "var a, b: Integer;\n"},
      {"r := W1.Bounds; r.Right := 9; W1.Bounds := r; Result := W1.Bounds.Right", "Integer:9",
       "var r: TRect;\n"},
      {"W1.Bounds.Right := 9", "!2"},
      {"Result := W1.Self.Self.Name", "String:W1"},
      {"Result := TScriptWidget(W1.Buddy).Caption + W1.ClassName", "String:TScriptWidget"},
      {"Result := W1.Password", "!2"},
      {"W1.Password := 'x'", "!2"},
      {"Result := W1.NoSuchThing", "!2"},
      {"W1.Buddy := nil; Result := W1.Buddy.Name", "!2"},
      {"Result := W1.Twice(1, 2)", "!2"},
      {"Result := W1.Twice('x')", "!2"},
      {"Result := W1[7]", "#EListError:List index out of bounds (7)"},
      {"W1.Fail", "#EConvertError:bad value"},
      {"Result := W1.Items['x']", "!2"},
      {"s := 'abc'; Result := s[4]", "!2", "var s: string;\n"},
      {"Result := W1.OnClick", "!2"},
      // objects the script creates
      {"o := TScriptSettings.Create; o.Margin := 9; Result := o.Margin", "Integer:9",
       "var o: TObject;\n"},
      {"o := TScriptWidget.Create(W1); o.Name := 'W3'; Result := W1.W3 = nil", "!2",
       "var o: TObject;\n"},
      {"o := TScriptSettings.Create; o.Free; Result := o.Margin", "!2", "var o: TObject;\n"},
      {"W2.Free", "!2"},
      {"o := TScriptWidget.Create(nil); o.Free; o.Free", "!2", "var o: TObject;\n"},
      // libraries
      {"Result := Half(5)", "Double:2.5"},
      {"Result := cAuto + cBoth", "Integer:10"},
      {"Touch; Touch(2); Result := 1", "Integer:1"},
      {"Touch(-1)", "#EConvertError:negative"},
  };
  for (const Case &c : cases) {
    // A new form for each row, because rows change the widgets: one sets Buddy to nil, another
    // recolours W1, and a later row must not see that.
    TScriptTestForm form;
    // Rows have no names, so a failure prints the declarations and the body to identify the row.
    // EXPECT lets the remaining rows run.
    EXPECT_EQ(RunTest(form, c.Body, c.Declarations), c.Expected) << c.Declarations << c.Body;
  }
}

TEST_F(ScriptLanguage, CompileErrorsNameTheLineAndColumn) {
  // Bump is unknown without "uses TestLib" and known with it, while cAuto and Half are there
  // without any uses. A loop variable is guarded both against assignment in its loop and against
  // being passed to a var parameter, and a Variant is refused as one. In the two "!decl" rows the
  // body is valid, so the error can only come from the declarations.
  const Case cases[] = {
      {"Result := Unknown1", "!2:11"},
      {"Result := Bump(n)", "!2:11", "var n: Integer;\n"},
      {"Result := W1.Twice(1) + Half(1, 2)", "!2:25"},
      {"Result := Fact()", "!2:11", "function Fact(n: Integer): Integer; begin end;\n"},
      {"Result := Bump(3)", "!2:16", "uses TestLib;\nvar n: Integer;\n"},
      {"Fill(1, a, b, 'c', d)", "!2:15", "uses TestLib;\nvar a, b, d: string;\n"},
      {"cTipoA := 2", "!2:1", "uses TestLib;\n"},
      {"cAuto := 2", "!2:1"},
      {"for i := 1 to 2 do i := 5", "!2:20", "var i: Integer;\n"},
      {"for i := 1 to 2 do Inc2(i)", "!2:25",
       "var i: Integer;\nprocedure Inc2(var n: Integer); begin n := n + 1 end;\n"},
      {"for v := 1 to 2 do ;", "!2:5", "var v: Variant;\n"},
      {"Result := 1 +", "!3:1"},
      {"Result := 'open", "!2:11"},
      {"Result := 1 { never closed", "!2:13"},
      {"Result := 1 ? 2", "!2:13"},
      {"Break", "!2:1"},
      {"raise", "!2:1"},
      {"x := 1", "!2:1"},
      {"Result := Proc1", "!2:11", "procedure Proc1; begin end;\n"},
      {"Result := 1", "!decl 1:8", "var v: NoSuchType;\n"},
      {"Result := 1", "!decl 1:17", "var a: Integer; a: string;\n"},
      {"try Result := 1 except on E: NoSuchError do ; end", "!2:30"},
      {"case 1 of Result: ; end", "!2:11"},
  };
  for (const Case &c : cases) {
    TScriptTestForm form;
    EXPECT_EQ(RunTest(form, c.Body, c.Declarations), c.Expected) << c.Declarations << c.Body;
  }
}

// Calls is not reset between runs of the main block: the first run counts to 2 and the second goes
// on to 4. The words after the final dot would not compile, so they must be ignored.
TEST_F(ScriptLanguage, AScriptRunsItsMainBlockAndKeepsItsGlobals) {
  TScriptTestForm form;
  form.Script("var Calls: Integer;\n"
              "procedure Count; begin Calls := Calls + 1; W1.Count := Calls end;\n"
              "begin\n  Count; Count\nend.\n  garbage after the final dot");
  form.Scripter->RunMainBlock();
  EXPECT_EQ(form.W1->Count, 2);
  form.Scripter->RunMainBlock();
  EXPECT_EQ(form.W1->Count, 4);
  // A script may end with a semicolon, with a dot, or be empty. The routine would set Caption if
  // its own begin and end were taken for the main block.
  for (const char *text : {"procedure Nothing; begin W1.Caption := 'ran' end;",
                           "procedure Nothing; begin W1.Caption := 'ran' end.", ""}) {
    TScriptTestForm other;
    other.Script(text);
    other.Scripter->RunMainBlock(); // no main block: nothing runs
    EXPECT_EQ(other.W1->Caption, "") << text;
  }
  // Nothing declared before the main block: it starts at the first token.
  TScriptTestForm bare;
  bare.Script("begin W1.Count := 7 end.");
  bare.Scripter->RunMainBlock();
  EXPECT_EQ(bare.W1->Count, 7);
}

// The first loop has an empty body, which must still count as statements. In the second the
// script's own except catches the failure of W1.Fail, but must not swallow the limit's error, or
// the loop would never end.
TEST_F(ScriptLanguage, BoundsEndInAScriptErrorNeverACrash) {
  struct Bound {
    std::string Declarations, Body;
    const char *Text;
  } bounds[] = {
      {"", "while True do ;", "Too many statements"},
      {"", "while True do try W1.Fail except end", "Too many statements"},
      {"function F(n: Integer): Integer; begin Result := F(n + 1) end;\n", "Result := F(1)",
       "Too many nested calls"},
      {"", "Result := " + std::string(300, '(') + "1" + std::string(300, ')'), "Nesting too deep"},
      {"",
       "Result := 1" +
           [] {
             // Sums group to the left, each one being the left operand of the next, so this flat
             // chain is nested 300 deep although the text shows no brackets. It must meet the same
             // bound as the 300 parentheses.
             std::string s;
             for (int i = 0; i < 300; ++i)
               s += " + 1";
             return s;
           }(),
       "Nesting too deep"},
      {"",
       std::string(300, ' ').replace(0, 300,
                                     [] {
                                       // The 300 spaces are replaced as a whole, so the body
                                       // consists of this text alone.
                                       std::string s;
                                       for (int i = 0; i < 250; ++i)
                                         s += "begin ";
                                       // As many ends as begins, so the depth is the only thing
                                       // wrong with the body; a missing end would give a different
                                       // error.
                                       for (int i = 0; i < 250; ++i)
                                         s += "end ";
                                       return s;
                                     }()),
       "Nesting too deep"},
  };
  for (const Bound &b : bounds) {
    TScriptTestForm form;
    // Lowered so that the two endless loops stop soon. The limit belongs to the scripter and is
    // set before the routine is called.
    form.Scripter->StatementLimit = 100000;
    // Stands outside the try block, so giving the scripter its source must not throw, not even for
    // the bodies that are nested too deep. Those errors have to come out of CallRoutine.
    form.Script(b.Declarations + "function Test: Variant; begin\n" + b.Body + "\nend;\n");
    std::vector<Variant> none;
    try {
      form.Scripter->CallRoutine("Test", none);
      ADD_FAILURE() << b.Body;
    } catch (const EScriptError &e) {
      // Text is searched for the wording of the error, while Message must also name the scripter,
      // S1, so that a user can tell which script failed.
      EXPECT_NE(e.Text.find(b.Text), std::string::npos) << e.Message;
      EXPECT_NE(e.Message.find("S1"), std::string::npos) << e.Message;
    }
  }
}

// The counterpart to the bound on nested calls: it must not be set so low that ordinary recursion
// fails.
TEST_F(ScriptLanguage, ARecursionOfTwoHundredCallsRuns) {
  TScriptTestForm form;
  form.Script("function F(n: Integer): Integer; begin if n = 0 then Result := 0 else Result "
              ":= 1 + F(n - 1) end;");
  // F(199) calls itself down to F(0), which makes 200 calls active at once. Each but the last adds
  // 1, so the answer is 199.
  std::vector<Variant> args{Variant(199)};
  EXPECT_EQ(form.Scripter->CallRoutine("F", args).AsInteger(), 199);
}

TEST_F(ScriptLanguage, ScriptsCreateObjectsThatTheScripterOwns) {
  // What the script creates without an owner goes with the scripter (the
  // leak checker sees it otherwise); a component goes with its owner.
  TScriptTestForm form;
  // The variables are plain TObject, yet Caption, Name and FormShow are found on them, so members
  // are looked up by the object's actual class. Made gets nil as its owner and Box none, while W3
  // is given to W1.
  form.Script("uses TestLib;\nvar Made, W3, Box: TObject;\nbegin\n"
              "  Made := TScriptWidget.Create(nil); Made.Caption := 'mine';\n"
              "  W3 := TScriptWidget.Create(W1); W3.Name := 'W3';\n"
              "  Box := TScriptBox.Create; Box.FormShow(W1); Box.BSimClick(nil)\n"
              "end.");
  form.Scripter->RunMainBlock();
  // Freed before the check, so that what the scripter owns goes first and W3 is seen to outlive
  // it.
  form.Scripter->Free();
  // The look-up goes through the owner and uses the name the script assigned, so it shows both
  // that W3 is alive and that W1 holds it.
  EXPECT_NE(form.W1->FindComponent("W3"), nullptr);
}

} // namespace
