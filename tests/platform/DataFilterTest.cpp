// The filter language: parsing, what it refuses, and evaluation on a row.
#include <gtest/gtest.h>

#include "platform/data/DbDriver.h"
#include "platform/data/DbFilter.h"

using DbFilter::TFilter;
using DbFilter::TFilterValue;

namespace {

// A row of fields: CODIGO 7, NOME 'Ana', DATA 1 Feb 2008, VAZIO null, ATIVO
// True, PADRAO 'A*' (a value that looks like a pattern), SOBRENOME "šœÿ".
TFilterValue RowValue(const std::string &name) {
  // A name that matches no branch, such as VAZIO, returns this value untouched, which the filter
  // takes as null.
  TFilterValue v;
  std::string n = name;
  // Field names arrive as the filter text spells them, so they are folded first. The cast matters
  // because toupper is undefined for negative char values.
  for (char &c : n)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (n == "CODIGO") {
    v.Kind = TFilterValue::fvNumber;
    v.Number = 7;
  } else if (n == "NOME" || n == "NOME COMPLETO") {
    v.Kind = TFilterValue::fvText;
    v.Text = "Ana";
  } else if (n == "DATA") {
    v.Kind = TFilterValue::fvDate;
    // A date is carried as its day number, in the same form that ParseDayFirst returns, so the two
    // compare as numbers.
    v.Number = DbDriver::EncodeDate(2008, 2, 1);
  } else if (n == "PADRAO") {
    v.Kind = TFilterValue::fvText;
    v.Text = "A*";
  } else if (n == "SOBRENOME") {
    v.Kind = TFilterValue::fvText;
    v.Text = "\x9A\x9C\xFF";
  } else if (n == "ATIVO") {
    v.Kind = TFilterValue::fvBoolean;
    v.Number = 1;
  }
  return v;
}

// Day-first dates, as "DD/MM/YYYY".
double ParseDayFirst(const std::string &s) {
  // Only the three numbers are checked here; EncodeDate refuses a day or month out of range.
  // '01/02/2008' gives d 1, m 2, y 2008, the first of February.
  int d, m, y;
  if (std::sscanf(s.c_str(), "%d/%d/%d", &d, &m, &y) != 3)
    throw EConvertError("'" + s + "' is not a valid date");
  return DbDriver::EncodeDate(y, m, d);
}

// Parses and evaluates in one go, so an error from either step reaches the caller. The filter asks
// for a field by its index in FieldNames, which the lambda turns back into a name for RowValue.
bool Eval(const std::string &text, DbFilter::TFilterOptions options = {}) {
  TFilter f(text);
  return f.Matches([&](int k) { return RowValue(f.FieldNames()[static_cast<size_t>(k)]); },
                   ParseDayFirst, options);
}

TEST(DataFilter, Evaluates) {
  // A comparison with null is false whichever operator is used, so both VAZIO = 1 and VAZIO <> 1
  // fail and only IS NULL finds it. DATA is 1 February, so >= '01/02/2008' holds and > does not.
  struct {
    const char *text;
    bool expected;
  } cases[] = {
      {"CODIGO = 7", true},
      {"codigo <> 7", false},
      {"CODIGO = 7 and DATA >= '01/02/2008'", true},
      {"DATA > '01/02/2008'", false},
      {"DATA < '02/02/2008' AND NOT (CODIGO > 7)", true},
      {"NOME = 'Ana' or CODIGO = 1", true},
      {"NOME = 'ana'", false},
      {"NOME = 'A*'", true},
      {"NOME <> 'B*'", true},
      {"NOME > 'Aa' AND NOME < 'B'", true},
      {"VAZIO = 1", false},
      {"VAZIO <> 1", false},
      {"VAZIO IS NULL", true},
      {"VAZIO IS NOT NULL OR CODIGO IS NOT NULL", true},
      {"CODIGO >= -1.5e1", true},
      {"CODIGO = '7'", true},
      {"[NOME COMPLETO] = 'Ana'", true},
      {"\"NOME\" = 'Ana'", true},
      {"ATIVO", true},
      {"ATIVO = TRUE and not ATIVO = false", true},
      {"((CODIGO = 7))", true},
      {"NOME = 'it''s'", false},
      // Only a quoted text is a pattern, on either side; a field's value never is.
      {"NOME = PADRAO", false},
      {"NOME <> PADRAO", true},
      {"PADRAO = NOME", false},
      {"PADRAO = 'A*'", true},
      {"'A*' = NOME", true},
      {"'B*' <> NOME", true},
      {"'B*' = NOME", false},
      {"NOME = 'Ana*'", true},
      {"NOME = 'Anab*'", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(Eval(c.text), c.expected) << c.text;
}

TEST(DataFilter, Options) {
  DbFilter::TFilterOptions o;
  o.CaseInsensitive = true;
  EXPECT_TRUE(Eval("NOME = 'ana'", o));
  // Every letter of the code page has its case: š/Š, œ/Œ, ÿ/Ÿ, é/É.
  EXPECT_TRUE(Eval("SOBRENOME = '\x8A\x8C\x9F'", o));
  // The same text without the option: case counts again, so it no longer matches.
  EXPECT_FALSE(Eval("SOBRENOME = '\x8A\x8C\x9F'"));
  // Ana does not begin with the first pattern, so the result rests on the second, where the case
  // of a letter outside ASCII is ignored inside a pattern.
  EXPECT_TRUE(Eval("NOME = '\xC9*' or SOBRENOME = '\x8A*'", o));
  EXPECT_TRUE(Eval("'a*' = NOME", o));
  // Case is still ignored from here on; only the star loses its meaning, so 'A*' is a plain text
  // of two characters.
  o.NoPartialCompare = true;
  EXPECT_FALSE(Eval("NOME = 'A*'", o));
  EXPECT_FALSE(Eval("'A*' = NOME", o));
  EXPECT_TRUE(Eval("PADRAO = 'a*'", o));
}

TEST(DataFilter, RefusesWhatItCannotParse) {
  for (const char *bad : {"", "CODIGO =", "= 7", "CODIGO = 7 and", "(CODIGO = 7", "CODIGO = 7)",
                          "NOME = 'open", "CODIGO == 7", "CODIGO = 7 ; DROP", "7", "'x'",
                          "[NOME = 'a'", "CODIGO IS 7", "CODIGO = 1.2.3"})
    EXPECT_THROW(TFilter f(bad), EFilterError) << bad;
  // The parentheses are balanced, so it is the depth that is refused, as is the length of the
  // chain below, whose every part is valid.
  std::string deep(400, '(');
  EXPECT_THROW(TFilter f(deep + "CODIGO = 7" + std::string(400, ')')), EFilterError);
  std::string chain = "CODIGO = 7";
  for (int i = 0; i < 5000; ++i)
    chain += " and CODIGO = 7";
  EXPECT_THROW(TFilter f(chain), EFilterError);
}

TEST(DataFilter, ErrorsWhileEvaluating) {
  // These filters parse and fail only on a row: the date parser's own error passes through
  // unchanged, 'x' is no number to compare with 7, and a text field alone is no condition.
  EXPECT_THROW(Eval("DATA = 'not a date'"), EConvertError);
  EXPECT_THROW(Eval("CODIGO = 'x'"), EFilterError);
  EXPECT_THROW(Eval("NOME"), EFilterError);
}

TEST(DataFilter, NamesFieldsOnce) {
  // The second spelling of CODIGO shares the entry of the first, whose case is kept, and the order
  // is that of first use.
  TFilter f("CODIGO = 1 or codigo = 2 or DATA = '01/01/2000'");
  EXPECT_EQ(f.FieldNames(), (std::vector<std::string>{"CODIGO", "DATA"}));
}

} // namespace
