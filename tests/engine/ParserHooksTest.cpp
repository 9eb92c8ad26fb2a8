// Report formulas: the order of the sources of identifier values, the token and
// exception hooks, and the identifier keys that let totals find themselves.
#include <gtest/gtest.h>

#include <map>

#include "engine/RLParser.h"

namespace {

struct ParserHooks : ::testing::Test {
  ParserHooks() : Parser(new TRLExpressionParser(nullptr)) {}
  ~ParserHooks() override { delete Parser; }
  TRLExpressionParser *Parser;
};

TEST_F(ParserHooks, SourcesAreAskedInOrder) {
  // Each source answers for "x" with its own name; a source that is asked
  // first hides every later one.
  std::vector<std::string> asked;
  auto answer = [&](const char *source, bool answers) {
    return [&asked, source, answers](TObject *, const std::string &name, const Variant &,
                                     Variant &result) {
      asked.push_back(std::string(source) + ":" + name);
      if (answers && name == "x")
        result = Variant(source);
    };
  };
  Parser->OnIdentifier.Handler = answer("identifier", false);
  Parser->OnResolveIdentifier.Handler = answer("resolve", false);
  Parser->OnUnknown.Handler = answer("unknown", true);
  EXPECT_EQ(Parser->Evaluate("x").AsString(), "unknown");
  EXPECT_EQ(asked, (std::vector<std::string>{"identifier:x", "resolve:x", "unknown:x"}));

  Parser->OnResolveIdentifier.Handler = answer("resolve", true);
  EXPECT_EQ(Parser->Evaluate("x").AsString(), "resolve");
  Parser->CreateValue("x", Variant("value"));
  EXPECT_EQ(Parser->Evaluate("x").AsString(), "value");
  Parser->CreateFunction("x()", "'function'");
  EXPECT_EQ(Parser->Evaluate("x").AsString(), "function");
  Parser->CreateFunction("f(x)", "x");
  EXPECT_EQ(Parser->Evaluate("f('param')").AsString(), "param");
  Parser->OnIdentifier.Handler = answer("identifier", true);
  EXPECT_EQ(Parser->Evaluate("x").AsString(), "identifier");
  EXPECT_EQ(Parser->Evaluate("f('param')").AsString(), "identifier");
  // built-in names come before the report's hook
  EXPECT_TRUE(Parser->Evaluate("true").AsBoolean());
}

TEST_F(ParserHooks, IdentifierHooksReceiveTheArguments) {
  std::string seen;
  Parser->OnResolveIdentifier.Handler = [&](TObject *sender, const std::string &name,
                                            const Variant &params, Variant &result) {
    EXPECT_EQ(sender, Parser);
    seen = name + ":" + (params.IsArray() ? std::to_string(params.Items().size()) : "none");
    result = params.IsArray() ? params[params.ArrayHighBound()] : Variant(0);
  };
  EXPECT_EQ(Parser->Evaluate("sum(1, 'two', 3 + 4)").AsInteger(), 7);
  EXPECT_EQ(seen, "sum:3");
  EXPECT_EQ(Parser->Evaluate("count").AsInteger(), 0);
  EXPECT_EQ(seen, "count:none");
}

TEST_F(ParserHooks, DatesComeFromIdentifiers) {
  Parser->OnResolveIdentifier.Handler = [](TObject *, const std::string &name, const Variant &,
                                           Variant &result) {
    if (name == "Issued")
      result = Variant::FromDate(45000.25);
    if (name == "Due")
      result = Variant::FromDate(45030.0);
  };
  Variant later = Parser->Evaluate("Issued + 2");
  EXPECT_EQ(later.Type(), varDate);
  EXPECT_DOUBLE_EQ(later.AsDate(), 45002.25);
  EXPECT_DOUBLE_EQ(Parser->Evaluate("Due - Issued").AsDouble(), 29.75);
  EXPECT_TRUE(Parser->Evaluate("Due > Issued").AsBoolean());
  EXPECT_EQ(Parser->Evaluate("if(Due > Issued, 'late', 'ok')").AsString(), "late");
}

TEST_F(ParserHooks, TokenHooksRewriteTokens) {
  std::vector<std::string> tokens;
  Parser->OnTranslateToken.Handler = [&](TObject *, std::string &token, TRLParserTokenKind &kind) {
    tokens.push_back(token);
    if (token == "plus")
      token = "+", kind = tkOperator;
  };
  Parser->OnToken.Handler = [&](TObject *, std::string &token, TRLParserTokenKind &kind) {
    if (kind == tkValue && token == "1")
      token = "10";
  };
  EXPECT_EQ(Parser->Evaluate("1 plus (2)").AsDouble(), 12);
  // brackets, blocks and the end of the text are not offered to the hooks
  EXPECT_EQ(tokens, (std::vector<std::string>{"1", "plus", "2"}));
}

TEST_F(ParserHooks, ExceptionHookMayAbsorbEvaluationErrors) {
  std::string message;
  Parser->OnException.Handler = [&](TObject *, Exception &e, Variant &result) {
    message = e.Message;
    result = Variant("absorbed");
  };
  EXPECT_EQ(Parser->Evaluate("1 + nowhere").AsString(), "absorbed");
  EXPECT_EQ(message, "Undefined identifier \"nowhere\"");
  // errors of the text itself are not covered
  EXPECT_THROW(Parser->Evaluate("(1"), EAbort);
  // those of a function's text are, since it is parsed while evaluating
  Parser->CreateFunction("bad()", "(1");
  EXPECT_EQ(Parser->Evaluate("bad").AsString(), "absorbed");
  EXPECT_EQ(message, "Brackets expected at 2!");
}

TEST_F(ParserHooks, IdentifierKeys) {
  // name -> the keys it was resolved under, in order
  std::map<std::string, std::vector<int>> keys;
  Parser->OnResolveIdentifier.Handler = [&](TObject *, const std::string &name, const Variant &,
                                            Variant &result) {
    keys[name].push_back(Parser->IdentifierId());
    result = Variant(1);
  };
  struct Case {
    const char *formula;
    std::map<std::string, std::vector<int>> expected;
  } cases[] = {
      {"a", {{"a", {0}}}},
      // the second argument of a call that is the root's first child
      {"f(a, b) + 1", {{"f", {1}}, {"a", {2}}, {"b", {3}}}},
      {"a + b * c", {{"a", {1}}, {"b", {3}}, {"c", {4}}}},
      // g(x) and y both sum to 2: the later one gets a key of its own
      {"f(g(x)) + y", {{"f", {1}}, {"g", {2}}, {"x", {3}}, {"y", {4}}}},
      {"sum(a) + sum(b)", {{"sum", {1, 4}}, {"a", {2}}, {"b", {3}}}},
  };
  for (const auto &c : cases) {
    for (int round = 0; round < 2; ++round) { // the same text parsed again keeps its keys
      keys.clear();
      Parser->Evaluate(c.formula);
      EXPECT_EQ(keys, c.expected) << c.formula << " round " << round;
    }
  }
  EXPECT_EQ(Parser->IdentifierId(), 0);
}

} // namespace
