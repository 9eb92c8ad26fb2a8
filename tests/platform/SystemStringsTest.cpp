// String routines: case mapping over the whole code page, comparisons, trimming
// and quoting, and integer conversions.
#include <gtest/gtest.h>

#include "platform/system/Strings.h"
#include "platform/system/Text1252.h"

// Checks the string routines mostly through tables of inputs and expected results. Case mapping
// comes first, since the comparisons that ignore case are expected to agree with it: plain
// routines fold ASCII letters only, the Ansi ones every letter of the code page. The quoting and
// integer tables concentrate on where parsing stops and which texts are refused.
TEST(SystemStrings, CaseMappingOverTheWholeCodePage) {
  // Every byte that has a partner maps to it and back; the rest stay.
  struct Case {
    unsigned char lower, upper;
  } pairs[] = {{'a', 'A'},   {'z', 'Z'},   {0x9A, 0x8A}, {0x9C, 0x8C}, {0x9E, 0x8E},
               {0xFF, 0x9F}, {0xE0, 0xC0}, {0xE7, 0xC7}, {0xFE, 0xDE}};
  for (const auto &c : pairs) {
    EXPECT_EQ(Text1252::UpperByte(c.lower), c.upper) << int(c.lower);
    EXPECT_EQ(Text1252::LowerByte(c.upper), c.lower) << int(c.upper);
  }
  // 0xD7 and 0xF7 are the multiplication and division signs. They lie 0x20 apart among the
  // accented letters, so mapping that whole range by offset would wrongly pair them. "@" and "["
  // border the capitals.
  for (int b : {0xF7, 0xD7, 0xDF, 0xB5, 0x80, int('1'), int('@'), int('[')}) {
    EXPECT_EQ(Text1252::UpperByte(static_cast<unsigned char>(b)), b) << b;
    EXPECT_EQ(Text1252::LowerByte(static_cast<unsigned char>(b)), b) << b;
  }
  int letters = 0;
  for (int b = 0; b < 256; ++b) {
    unsigned char u = Text1252::UpperByte(static_cast<unsigned char>(b));
    if (u != b) {
      ++letters;
      EXPECT_EQ(Text1252::LowerByte(u), b) << b;
    }
  }
  // 26 ASCII letters, 30 in 0xE0 to 0xFE without 0xF7, and the four at 0x9A, 0x9C, 0x9E and 0xFF.
  // A pair too many or too few changes the sum.
  EXPECT_EQ(letters, 26 + 30 + 4);
}

TEST(SystemStrings, PlainAndAnsiCase) {
  EXPECT_EQ(UpperCase("abc\xe7\xe3o"), "ABC\xe7\xe3O");
  EXPECT_EQ(AnsiUpperCase("abc\xe7\xe3o\x9c"), "ABC\xc7\xc3O\x8c");
  EXPECT_EQ(LowerCase("ABC\xc7"), "abc\xc7");
  EXPECT_EQ(AnsiLowerCase("ABC\xc7\x9f"), "abc\xe7\xff");
}

// The three results differ where folding matters: "a\xe7" and "A\xc7" are equal only to the Ansi
// comparison, because the plain one leaves 0xE7 above 0xC7.
TEST(SystemStrings, Comparisons) {
  struct Case {
    const char *a, *b;
    int text, ansiText, str;
  } cases[] = {
      {"abc", "ABC", 0, 0, 1},
      {"a\xe7", "A\xc7", 1, 0, 1},
      {"abc", "abd", -1, -1, -1},
      {"ab", "abc", -1, -1, -1},
      {"", "", 0, 0, 0},
      {"b", "A", 1, 1, 1},
      // "_" sorts after the letters once they are upper-cased
      {"_", "a", 1, 1, -1},
      // only letters have a case: "@" is no capital "`"
      {"@", "`", -1, -1, -1},
  };
  // Only the sign of a comparison is checked, so its size is reduced to -1, 0 or 1.
  auto sign = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
  for (const auto &c : cases) {
    EXPECT_EQ(sign(CompareText(c.a, c.b)), c.text) << c.a << " " << c.b;
    EXPECT_EQ(sign(AnsiCompareText(c.a, c.b)), c.ansiText) << c.a << " " << c.b;
    EXPECT_EQ(sign(CompareStr(c.a, c.b)), c.str) << c.a << " " << c.b;
    EXPECT_EQ(SameText(c.a, c.b), c.text == 0);
    EXPECT_EQ(AnsiSameText(c.a, c.b), c.ansiText == 0);
  }
}

TEST(SystemStrings, TrimAndQuotes) {
  EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a "), "  a");
  // The length is given so that the zero bytes are part of the string; they are trimmed like
  // blanks.
  EXPECT_EQ(Trim(std::string("\0x\0", 3)), "x");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  EXPECT_EQ(AnsiQuotedStr("a\"b", '"'), "\"a\"\"b\"");

  // The end is the position after the closing quote: "\"a\"\"b\",c" takes six characters and stops
  // at the comma. Without a closing quote it is the end of the text, and without an opening one
  // nothing is taken.
  struct Case {
    const char *text;
    const char *value;
    size_t end;
  } cases[] = {{"\"a\"\"b\",c", "a\"b", 6}, {"\"open", "open", 5}, {"\"\"", "", 2}, {"x", "", 0}};
  for (const auto &c : cases) {
    size_t pos = 0;
    EXPECT_EQ(AnsiExtractQuotedStr(c.text, pos, '"'), c.value) << c.text;
    EXPECT_EQ(pos, c.end) << c.text;
  }
}

// Leading blanks are skipped, but a leading tab or a trailing blank is refused. Hexadecimal digits
// may fill all 32 bits, so "$FFFFFFFF" is -1, while decimal 2147483648 is out of range.
TEST(SystemStrings, IntegerConversions) {
  struct Case {
    const char *text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"0", true, 0},
      {"  42", true, 42},
      {"-17", true, -17},
      {"+5", true, 5},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},
      {"$FF", true, 255},
      {"0x1f", true, 31},
      {"x10", true, 16},
      {"$FFFFFFFF", true, -1},
      {"$100000000", false, 0},
      {"", false, 0},
      {" ", false, 0},
      {"-", false, 0},
      {"12 ", false, 0},
      {"1.5", false, 0},
      {"abc", false, 0},
      {"\t1", false, 0},
  };
  for (const auto &c : cases) {
    int32_t v = 0;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
      EXPECT_EQ(StrToInt(c.text), c.value);
    } else {
      // No case converts to -99, so getting it back can only mean the default was used.
      EXPECT_EQ(StrToIntDef(c.text, -99), -99) << c.text;
    }
  }
  try {
    StrToInt("12a");
    FAIL() << "no exception";
  } catch (const EConvertError &e) {
    EXPECT_EQ(e.Message, "'12a' is not a valid integer value");
  }
  EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
  EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
  // 3000000000 does not fit in 32 bits, so a narrowed result would show here.
  EXPECT_EQ(StrToInt64Def("3000000000", 0), 3000000000LL);
  EXPECT_EQ(IntToStr(-1234567890123LL), "-1234567890123");
}
