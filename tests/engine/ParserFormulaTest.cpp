// Report formulas: priorities and grouping, operators, built-ins, literals,
// blocks, the language's error messages, user functions and named values.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/RLParser.h"
#include "platform/system/FormatSettings.h"
#include "tests/TestTools.h"

namespace {

// GoogleTest builds a new fixture for each test, so functions and named values set in one test are
// gone in the next. Within a test all formulas share the one parser, which several tests rely on.
// The fixture owns the parser and deletes it.
struct ParserFixture : ::testing::Test {
  ParserFixture() : Parser(new TRLExpressionParser(nullptr)) {}
  ~ParserFixture() override { delete Parser; }

  // The message of the exception that evaluating the formula raises, prefixed
  // by its class name; "" when it raises nothing.
  std::string ErrorOf(const std::string &formula) {
    // The result is dropped, but whatever the formula assigned stays in the parser. Only
    // exceptions derived from Exception become text; anything else passes through to the caller.
    try {
      Parser->Evaluate(formula);
    } catch (const Exception &e) {
      return std::string(e.ClassName()) + ": " + e.Message;
    }
    return "";
  }

  TRLExpressionParser *Parser;
};

// A result as text with its type, so that a table can say both at once.
std::string Show(const Variant &v) {
  // Empty and null get words of their own before the switch, whose default would show no more than
  // a type number.
  if (v.IsEmpty())
    return "empty";
  if (v.IsNull())
    return "null";
  switch (v.Type()) {
  case varBoolean: return v.AsBoolean() ? "bool:true" : "bool:false";
  case varString: return "str:" + v.AsString();
  case varDouble: {
    char text[64];
    // 17 significant digits tell any two different doubles apart, so the tables compare exact
    // results: 0.2 shows as 0.20000000000000001, while a whole 7 shows as "7" without a point. The
    // longest such text is about 24 characters, well inside the buffer.
    std::snprintf(text, sizeof text, "num:%.17g", v.AsDouble());
    return text;
  }
  // Both integer widths share one prefix, so a table can tell an integer from a double but not a
  // 32-bit integer from a 64-bit one.
  case varInteger:
  case varInt64: return "int:" + std::to_string(v.AsInt64());
  default: return "type" + std::to_string(v.Type());
  }
}

using ParserFormula = ParserFixture;

// Each row pins type and value together, so "6 & 3" must give an integer 2 and "1 + 2 * 3" a
// double 7. Rows on grouping are chosen so that the other grouping gives another result: 2 ^ 3 ^ 2
// is 2 ^ 9 = 512, where grouping to the left would give 8 ^ 2 = 64. In "2 = 2 and 3" the "and"
// goes first, 2 and 3 is 2, and 2 = 2 is true; the bracketed form gives -1 and 3, the integer 3.
TEST_F(ParserFormula, Values) {
  struct Case {
    const char *formula, *expected;
  } cases[] = {
      // priorities: every operator has one of its own
      {"1 + 2 * 3", "num:7"},
      {"(1 + 2) * 3", "num:9"},
      {"10 - 2 + 3", "num:11"},
      {"2 * 3 / 4", "num:1.5"},
      {"8 / 2 * 4", "num:16"},
      // equal priorities group to the left, the power to the right
      {"10 - 2 - 3", "num:5"},
      {"8 / 4 / 2", "num:1"},
      {"2 ^ 3 ^ 2", "num:512"},
      {"3 > 2 > 1", "bool:false"}, // (3 > 2) > 1, and True is -1
      // prefix operators
      {"- 2 * 3", "num:-6"},
      {"2 ^ -1", "num:0.5"},
      {"- - 5", "num:5"},
      {"+ 4", "num:4"},
      {"2 - - 3", "num:5"},
      {"not 0", "int:-1"},
      {"! 1 = 1", "bool:false"},
      // "and" and "or" bind tighter than comparisons
      {"2 = 2 and 3", "bool:true"},
      {"(2 = 2) and 3", "int:3"},
      {"(1 < 2) and (3 < 4)", "bool:true"},
      {"1 > 2 or 3 > 4", "bool:false"}, // 1 > (2 or 3) > 4
      {"6 & 3", "int:2"},
      {"6 | 3", "int:7"},
      // power and root in double precision
      {"2 ^ 0.5", "num:1.4142135623730951"},
      {"2 ^ 1023", "num:8.9884656743115795e+307"},
      {"0 ^ 0", "num:1"},
      {"9 \\ 2", "num:3"},
      {"2 \\ 2", "num:1.4142135623730951"},
      {"7 div 2", "num:3.5"},
      // comparisons
      {"3 > 2", "bool:true"},
      {"3 < 2", "bool:false"},
      {"3 = 3", "bool:true"},
      {"3 <> 3", "bool:false"},
      {"3 # 4", "bool:true"},
      {"3 >= 3", "bool:true"},
      {"3 <= 2", "bool:false"},
      {"3 < = 4", "bool:true"},
      {"3 < > 4", "bool:true"},
      {"'abc' = 'abc'", "bool:true"},
      {"'b' > 'a'", "bool:true"},
      // text
      {"'a' + 'b'", "str:ab"},
      {"\"double\"", "str:double"},
      {"'it''s'", "str:it's"},
      {"'a' 'b'", "str:a'b"},
      {"'open", "str:open"},
      {"'10' + 5", "num:15"},
      // numbers
      {"1-2", "num:-1"},
      {"1.5e1", "num:15"},
      {"2E-1", "num:0.20000000000000001"},
      {"007", "num:7"},
      {"1E5-3", "num:100000"},
      // built-ins
      {"pi", "num:3.1415926535897931"},
      {"TRUE", "bool:true"},
      {"false", "bool:false"},
      {"if(1 > 2, 'a', 'b')", "str:b"},
      {"IF(1 < 2, 'a', nowhere)", "str:a"},
      {"if(0, nowhere, 'c')", "str:c"},
      {"minor(3, 1, 2)", "num:1"},
      {"major('b', 'a')", "str:b"},
      {"minor(5)", "num:5"},
      {"major(1, 9, 4)", "num:9"},
      // blocks
      {"{1; 2; 3}", "num:3"},
      {"begin 1; 2; 3 end", "num:3"},
      {"{}", "empty"},
      {"{1;}", "num:1"},
      // what the scanner skips or leaves unread
      {": 5", "num:5"},
      {"@ 5", "num:5"},
      {"1 ! 2", "num:1"}, // the binary "!" is a null node under the 1
      {"1) + 2", "num:1"},
      {"1; 2", "num:1"},
      {"", "empty"},
      {"   ", "empty"},
  };
  // An exception becomes the row's result instead of ending the test, so the remaining rows still
  // run. Its "raised" prefix matches no expected text, so such a row fails and shows the message.
  for (const auto &c : cases) {
    std::string got;
    try {
      got = Show(Parser->Evaluate(c.formula));
    } catch (const Exception &e) {
      got = std::string("raised ") + e.ClassName() + ": " + e.Message;
    }
    EXPECT_EQ(got, c.expected) << c.formula;
  }
}

// Class name and full message are both compared. Positions count characters from one: in "1.2.3"
// the second point is the fourth character. When the text ends too early the position is that of
// its last character, as in "(1" at 2. Errors raised while calculating, such as a division by
// zero, carry no position.
TEST_F(ParserFormula, Errors) {
  struct Case {
    const char *formula, *error;
  } cases[] = {
      {"1.2.3", "EAbort: Incorrect number format at 4!"},
      {"1e5e2", "EAbort: Incorrect number format at 4!"},
      {"1e5.2", "EAbort: Incorrect number format at 4!"},
      {"1e+5-3", "EAbort: Incorrect number format at 5!"},
      {"{1, 2}", "EAbort: Inline expected at 3!"},
      {"{1", "EAbort: Inline expected at 2!"},
      {"(1, 2)", "EAbort: Parameter list not suported at 3!"},
      {"(1", "EAbort: Brackets expected at 2!"},
      {"f(1; 2)", "EAbort: Brackets expected at 4!"},
      {"if(1, 2)", "EAbort: Wrong number of arguments"},
      {"if(1, 2, 3, 4)", "EAbort: Wrong number of arguments"},
      {"nothing + 1", "EAbort: Undefined identifier \"nothing\""},
      {"5 := 1", "EAbort: Left side cannot be Assigned"},
      {"1 +", "EListError: List index out of bounds (1)"},
      {"*", "EListError: List index out of bounds (0)"},
      {"'a' * 2", "EVariantTypeCastError: Could not convert variant of type (String) into type "
                  "(Double)"},
      // numbers beyond the range of doubles have no value
      {"1e400", "EAbort: Incorrect number format at 5!"},
      {"1e400 > 1", "EAbort: Incorrect number format at 6!"},
      {"1 + 1e-400", "EAbort: Incorrect number format at 10!"},
      // a power or root of finite numbers that is not finite raises as a division does
      {"1 / 0", "EZeroDivide: Floating point division by zero"},
      {"0 ^ -1", "EZeroDivide: Floating point division by zero"},
      {"0 \\ -1", "EZeroDivide: Floating point division by zero"},
      {"(0-8) \\ 3", "EInvalidOp: Invalid floating point operation"},
      {"(0-8) ^ 0.5", "EInvalidOp: Invalid floating point operation"},
      {"2 ^ 1024", "EOverflow: Floating point overflow"},
      {"10 \\ 0.001", "EOverflow: Floating point overflow"},
  };
  // A formula that raises nothing gives "" here, which equals no expected error, so it fails its
  // row too.
  for (const auto &c : cases)
    EXPECT_EQ(ErrorOf(c.formula), c.error) << c.formula;
}

// Just the "EVariant" part is required, so the test does not depend on the rest of the class name
// or on the message. With one argument both names work, as "minor(5)" in the Values table shows.
TEST_F(ParserFormula, MinorAndMajorWithoutArgumentsRaiseTheBoundsError) {
  for (const char *formula : {"minor", "major"})
    EXPECT_NE(ErrorOf(formula).find("EVariant"), std::string::npos) << formula;
}

TEST_F(ParserFormula, NamedValuesOutliveTheFormulaThatSetsThem) {
  EXPECT_EQ(Show(Parser->Evaluate("x := 5")), "num:5");
  // Reading the name as "X" finds the value stored as "x": value names ignore case.
  EXPECT_EQ(Show(Parser->Evaluate("X * 2")), "num:10");
  // The statements run in order on the stored 5: x becomes 6, then y becomes 6 * 3 = 18, and the
  // block's value is that of its last statement.
  EXPECT_EQ(Show(Parser->Evaluate("{x := x + 1; y := x * 3}")), "num:18");
  // Just x and y are held, since assigning to x again replaced its value instead of adding an
  // entry.
  EXPECT_EQ(Parser->ValueList.Count(), 2);
  // an assignment's value is what it assigns, so assignments chain to the right
  EXPECT_EQ(Show(Parser->Evaluate("a := b := 4")), "num:4");
  EXPECT_EQ(Show(Parser->Evaluate("a + b")), "num:8");
  // A name that is present but holds an empty value is reported just like a name that was never
  // set.
  Parser->CreateValue("empty", Variant());
  EXPECT_EQ(ErrorOf("empty"), "EAbort: Undefined identifier \"empty\"");
  // x still held 6 here, so the error that follows shows that Clear drops the named values.
  Parser->Clear();
  EXPECT_EQ(ErrorOf("x"), "EAbort: Undefined identifier \"x\"");
}

TEST_F(ParserFormula, UserFunctions) {
  // Declarations may have spaces around names and brackets, an empty parameter list, or, as in
  // "later(", an open bracket with nothing after it. A function without parameters can be called
  // without brackets, and arguments beyond the declared ones are ignored, as in "AREA(3, 4, 5)".
  Parser->CreateFunction("twice(a)", "a * 2");
  Parser->CreateFunction(" area ( w , h ) ", "w * h");
  Parser->CreateFunction("answer()", "42");
  Parser->CreateFunction("later(", "'later'");
  // The recursion ends because "if" evaluates just the branch it chooses: at n = 1 the call
  // fact(0) is never made. fact(5) is then 1 * 2 * 3 * 4 * 5 = 120.
  Parser->CreateFunction("fact(n)", "if(n < 2, 1, fact(n - 1) * n)");
  struct Case {
    const char *formula, *expected;
  } cases[] = {{"twice(4)", "num:8"},       {"area(3, 4)", "num:12"}, {"AREA(3, 4, 5)", "num:12"},
               {"answer", "num:42"},        {"later", "str:later"},   {"fact(5)", "num:120"},
               {"twice(twice(1))", "num:4"}};
  for (const auto &c : cases)
    EXPECT_EQ(Show(Parser->Evaluate(c.formula)), c.expected) << c.formula;
  // a parameter left without argument is empty, so reading it is undefined
  EXPECT_EQ(ErrorOf("area(3)"), "EAbort: Undefined identifier \"h\"");
  // a new declaration of the same name replaces the function
  Parser->CreateFunction("TWICE(b)", "b + b + 1");
  // Five functions were declared above, and "TWICE" took the place of "twice", so the count stays
  // at five. The new text gives 4 + 4 + 1 = 9.
  EXPECT_EQ(Parser->FunctionList.Count(), 5);
  EXPECT_EQ(Show(Parser->Evaluate("twice(4)")), "num:9");
  EXPECT_EQ(Parser->FunctionList.ByName("twice")->Params.ByIndex(0)->Name, "b");
  // Indexes start at zero, so with five functions 5 is the first one past the end.
  EXPECT_THROW(Parser->FunctionList.ByIndex(5), EListError);
  // a function called with one value takes it as its first parameter
  EXPECT_EQ(Show(Parser->FunctionList.ByName("twice")->Evaluate(Variant(2.0))), "num:5");
}

TEST_F(ParserFormula, FunctionExpressionsAreParsedWhenFirstCalled) {
  // Creating the function succeeds although its text cannot be parsed; the error comes with the
  // first call. Its position counts within the function's own text "(x", not within the formula
  // that calls it.
  auto *broken = Parser->CreateFunction("broken(x)", "(x");
  EXPECT_EQ(ErrorOf("broken(1)"), "EAbort: Brackets expected at 2!");
  // The new text must replace the one that failed, so the same call now gives 1 + 1 = 2.
  broken->SetExpression("x + 1");
  EXPECT_EQ(Show(Parser->Evaluate("broken(1)")), "num:2");
}

TEST_F(ParserFormula, DeclarationErrors) {
  struct Case {
    const char *declaration, *error;
  } cases[] = {
      {"", "Identifier name expected!"},  {" \t\r\n", "Identifier name expected!"},
      {"1f(a)", "Identifier expected!"},  {"f(1)", "Identifier expected!"},
      {"f", "Brackets expected!"},        {"f[a]", "Brackets expected!"},
      {"f(a", "Unclosed brackets!"},      {"f(a b)", "Sintax error!"},
      {"f(a;b)", "Sintax error!"},        {"f(,a)", "Identifier expected!"},
      {"f(a,)", "Identifier expected!"},  {"f(a,", "Identifier expected!"},
      {"f(a, )", "Identifier expected!"}, {"f(a, b, )", "Identifier expected!"},
  };
  for (const auto &c : cases) {
    // A declaration that is accepted, or one refused with another message, is recorded as a
    // failure and the loop goes on. An exception that is not an EAbort is not caught here and ends
    // the test.
    try {
      Parser->CreateFunction(c.declaration, "1");
      ADD_FAILURE() << "no error for " << c.declaration;
    } catch (const EAbort &e) {
      EXPECT_EQ(e.Message, c.error) << c.declaration;
    }
  }
  // No refused declaration may leave a partly built function in the list.
  EXPECT_EQ(Parser->FunctionList.Count(), 0);
}

TEST_F(ParserFormula, NumbersIgnoreTheDecimalSeparatorSetting) {
  // FormatSettings is shared by everything in the process, so the saved copy has to go back at the
  // end, or later tests would convert text with the Brazilian separators.
  const TFormatSettings saved = FormatSettings;
  FormatSettings = TestTools::BrazilianFormat(FormatSettings);
  EXPECT_EQ(Show(Parser->Evaluate("1.5 * 2")), "num:3");
  EXPECT_EQ(Show(Parser->Evaluate("2.5e1")), "num:25");
  // a comma still ends the formula, and text follows the setting
  EXPECT_EQ(Show(Parser->Evaluate("1,5")), "num:1");
  // The text converts with a decimal comma, so '1,5' is 1.5 and the product is 3.
  EXPECT_EQ(Show(Parser->Evaluate("'1,5' * 2")), "num:3");
  FormatSettings = saved;
}

// Each row nests in a different way: brackets, blocks, prefix operators and the power, which
// groups to the right. A plain recursive parser or evaluator would use up the stack at this depth.
// The first two errors carry a position and the others do not, so rows compare just the start of
// the message.
TEST_F(ParserFormula, NestingBeyondTheLimitIsRefusedNotOverflowed) {
  const int deep = 100000;
  struct Case {
    std::string formula;
    const char *error;
  } cases[] = {
      {std::string(deep, '(') + "1" + std::string(deep, ')'),
       "EAbort: Expression nested too deeply at "},
      {std::string(deep, '{') + "1", "EAbort: Expression nested too deeply at "},
      {std::string(deep, '-') + "5", "EAbort: Expression nested too deeply"},
      {"2" +
           [&] {
             std::string s;
             for (int i = 0; i < deep; ++i)
               s += "^1";
             return s;
           }(),
       "EAbort: Expression nested too deeply"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ErrorOf(c.formula).rfind(c.error, 0), 0u) << c.formula.substr(0, 20);

  // Here the depth comes from calls, not from the text: neither this function nor the pair below
  // has a branch that ends the recursion. "ping" can name "pong" before it is declared because
  // function texts are not parsed until called.
  Parser->CreateFunction("forever(x)", "forever(x + 1)");
  EXPECT_EQ(ErrorOf("forever(1)"), "EAbort: Expression nested too deeply");
  Parser->CreateFunction("ping(x)", "pong(x)");
  Parser->CreateFunction("pong(x)", "ping(x)");
  EXPECT_EQ(ErrorOf("ping(1)"), "EAbort: Expression nested too deeply");
  // the limit leaves room for formulas of any sensible size
  std::string sum = "0";
  for (int i = 0; i < 500; ++i)
    sum += " + 1";
  EXPECT_EQ(Show(Parser->Evaluate(sum)), "num:500");
  std::string brackets = std::string(100, '(') + "7" + std::string(100, ')');
  EXPECT_EQ(Show(Parser->Evaluate(brackets)), "num:7");
}

TEST_F(ParserFormula, LongChainsGroupedToTheLeftAreNotNesting) {
  // The first term counts as one of the terms, so chain("1", " + 1", 1001) adds 1 a thousand times
  // and sums to 1001, and chain("5000", " - 1", 1200) gives 5000 - 1199 = 3801.
  auto chain = [](const std::string &first, const std::string &next, int terms) {
    std::string s = first;
    for (int i = 1; i < terms; ++i)
      s += next;
    return s;
  };
  struct Case {
    std::string formula;
    const char *expected;
  } cases[] = {
      {chain("1", " + 1", 1001), "num:1001"},
      {chain("1", "+1", 100001), "num:100001"},
      {chain("5000", " - 1", 1200), "num:3801"},
      {chain("1", " * 2 / 2", 5000), "num:1"},
      {chain("(1", " + 1", 1500) + ") * 2", "num:3000"},
      {chain("1 = 1", " = 1", 2000), "bool:false"}, // True is -1, so the second = is False
      {"x := " + chain("0", " + 1", 3000), "num:2999"},
      {"major(" + chain("1", " + 1", 2000) + ", 2)", "num:2000"},
  };
  for (const auto &c : cases) {
    // Each formula is evaluated once for its error and again for its value. This is harmless for
    // the row that assigns x, since it stores the same 2999 both times.
    std::string got = ErrorOf(c.formula);
    EXPECT_EQ(got.empty() ? Show(Parser->Evaluate(c.formula)) : got, c.expected)
        << c.formula.substr(0, 20);
  }
  std::string joined = chain("'ab'", " + 'ab'", 1200);
  // This has to be an ASSERT: if the formula raised, evaluating it again on the next line would
  // throw out of the test.
  ASSERT_EQ(ErrorOf(joined), "");
  EXPECT_EQ(Parser->Evaluate(joined).AsString(), chain("ab", "ab", 1200));
  // real nesting inside a chain still counts
  EXPECT_EQ(ErrorOf(chain("1", " + -1", 10) + " + " + std::string(5000, '-') + "1")
                .rfind("EAbort: Expression nested too deeply", 0),
            0u);
}

} // namespace
