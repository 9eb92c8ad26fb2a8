// Variants: subtypes and their text, conversions and their errors, arithmetic,
// comparison, arrays, the format settings text follows, and kind tests.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Variant.h"
#include "platform/system/FormatSettings.h"
#include "tests/TestTools.h"

namespace {

// Checks Variant mainly through tables of inputs and expected results: text, conversions,
// arithmetic and comparison, with errors tested by exception class. Loops run every row of a
// table, tracing or printing the case so a failure can be located. Text and parsing depend on the
// process-wide FormatSettings: most expectations need a point as decimal separator and month-first
// dates, and the one test that switches the settings puts them back.
struct TypedText {
  Variant value;
  TVarType type;
  const char *text;
};

// The subtype follows the C++ type of the argument, not its size: int16_t(300) is varSmallint.
// Doubles show up to 15 significant digits and turn to exponent form at 1E15 and at 0.00001.
// Currency counts ten-thousandths, so -12345678 reads -1234.5678. Dates count days from
// 12/30/1899, with the time as a fraction: 45000.75 is 6 PM on day 45000, and a zero time is left
// out of the text.
TEST(CoreVariant, SubtypesAndText) {
  const TypedText cases[] = {
      {Variant(), varEmpty, ""},
      {Variant(true), varBoolean, "True"},
      {Variant(false), varBoolean, "False"},
      {Variant(int8_t(-5)), varShortInt, "-5"},
      {Variant(int16_t(300)), varSmallint, "300"},
      {Variant(-70000), varInteger, "-70000"},
      {Variant(int64_t(1) << 40), varInt64, "1099511627776"},
      {Variant(0.1f), varSingle, "0.1"},
      {Variant(2.5), varDouble, "2.5"},
      {Variant(1.0 / 3), varDouble, "0.333333333333333"},
      {Variant(1e15), varDouble, "1E15"},
      {Variant(1e14), varDouble, "100000000000000"},
      {Variant(0.0001), varDouble, "0.0001"},
      {Variant(0.00001), varDouble, "1E-5"},
      {Variant(-1.5e-10), varDouble, "-1.5E-10"},
      {Variant(Currency::FromDouble(12.5)), varCurrency, "12.5"},
      {Variant(Currency::FromScaled(-12345678)), varCurrency, "-1234.5678"},
      {Variant::FromDate(0), varDate, "12/30/1899"},
      {Variant::FromDate(45000.75), varDate, "3/15/2023 6:00:00 PM"},
      {Variant::FromDate(2.5), varDate, "1/1/1900 12:00:00 PM"},
      {Variant("abc"), varString, "abc"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.value.Type(), c.type) << c.text;
    EXPECT_EQ(c.value.AsString(), c.text);
    EXPECT_EQ(Variants::VarToStr(c.value), c.text);
  }
}

TEST(CoreVariant, NumericConversions) {
  // One value is read three ways. True counts as -1, an empty Variant as zero and False, and
  // strings are parsed with surrounding spaces allowed.
  struct Case {
    Variant value;
    int32_t asInteger;
    double asDouble;
    bool asBoolean;
  } cases[] = {
      {Variant(), 0, 0, false},
      {Variant(true), -1, -1, true},
      {Variant(2.5), 2, 2.5, true}, // halves round to even
      {Variant(3.5), 4, 3.5, true},
      {Variant(-2.5), -2, -2.5, true},
      {Variant(Currency::FromDouble(1.5)), 2, 1.5, true},
      {Variant(" 42 "), 42, 42, true},
      {Variant("-7.5"), -8, -7.5, true},
      {Variant("1e3"), 1000, 1000, true},
      {Variant("0"), 0, 0, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(Variants::VarToStr(c.value));
    EXPECT_EQ(c.value.AsInteger(), c.asInteger);
    EXPECT_DOUBLE_EQ(c.value.AsDouble(), c.asDouble);
    EXPECT_EQ(c.value.AsBoolean(), c.asBoolean);
  }
  // A leading dollar sign marks hexadecimal, so FF gives 255.
  EXPECT_EQ(Variant("$FF").AsInteger(), 255);
  EXPECT_TRUE(Variant("true").AsBoolean());
  EXPECT_FALSE(Variant("FALSE").AsBoolean());
  EXPECT_EQ(Variant(int16_t(7)).AsType(varString).Type(), varString);
  EXPECT_EQ(Variant("12").AsType(varInteger), Variant(12));
  // Converting to a narrower type works when the value fits; 300 to varShortInt is refused in the
  // error test.
  EXPECT_EQ(Variant(12.0).AsType(varSmallint).Type(), varSmallint);
  EXPECT_EQ(Currency::FromDouble(0.00005).Scaled, 0); // half to even at the fourth decimal
  // 1.23456 scales to 12345.6 ten-thousandths and rounds to 12346.
  EXPECT_EQ(Currency::FromDouble(1.23456).Scaled, 12346);
  EXPECT_DOUBLE_EQ(Variant("3/15/2023 6:00 PM").AsDate(), 45000.75);
  // A time without a date is only a fraction of a day, so noon is 0.5.
  EXPECT_DOUBLE_EQ(Variant("12:00:00").AsDate(), 0.5);
}

TEST(CoreVariant, ConversionErrors) {
  // Null is not Empty: Empty converts to zero or an empty string, while Null refuses these
  // conversions. VarToStr is the exception and gives an empty string for Null.
  EXPECT_THROW(Variant::Null().AsInteger(), EVariantTypeCastError);
  EXPECT_THROW(Variant::Null().AsString(), EVariantTypeCastError);
  EXPECT_EQ(Variants::VarToStr(Variant::Null()), "");
  EXPECT_THROW(Variant("abc").AsDouble(), EVariantTypeCastError);
  EXPECT_THROW(Variant("1,5").AsDouble(), EVariantTypeCastError);
  // An empty string is not a number, unlike an empty Variant, which converts to 0.
  EXPECT_THROW(Variant("").AsInteger(), EVariantTypeCastError);
  EXPECT_THROW(Variant("yes").AsBoolean(), EVariantTypeCastError);
  EXPECT_THROW(Variant("2/30/2023").AsDate(), EVariantTypeCastError);
  // A number that is readable but does not fit raises the overflow error, not the cast error. Here
  // 2 to the 40th exceeds 32 bits; NaN and 1e300 have no Int64 value either.
  EXPECT_THROW(Variant(int64_t(1) << 40).AsInteger(), EVariantOverflowError);
  EXPECT_THROW(Variant(1e300).AsInt64(), EVariantOverflowError);
  EXPECT_THROW(Variant(NAN).AsInt64(), EVariantOverflowError);
  EXPECT_THROW(Variant(1e300).AsCurrency(), EVariantOverflowError);
  EXPECT_THROW(Variant(300).AsType(varShortInt), EVariantOverflowError);
  try {
    Variant("x").AsInteger();
    FAIL();
  } catch (const EVariantTypeCastError &e) {
    EXPECT_EQ(e.Message, "Could not convert variant of type (String) into type (Integer)");
    EXPECT_STREQ(e.ClassName(), "EVariantTypeCastError");
  }
}

// The expected subtype is kept apart from the expected value, because equal Variants may differ in
// subtype.
struct ArithCase {
  const char *op;
  Variant a, b, result;
  TVarType type;
};

// Maps the operator text of a table row to the call under test. Any text not listed ends up as
// xor, so a new operator needs its own branch before the last line.
Variant Apply(const std::string &op, const Variant &a, const Variant &b) {
  if (op == "+")
    return a + b;
  if (op == "-")
    return a - b;
  if (op == "*")
    return a * b;
  if (op == "/")
    return a / b;
  if (op == "div")
    return Variants::IntDiv(a, b);
  if (op == "mod")
    return Variants::Mod(a, b);
  if (op == "and")
    return Variants::And(a, b);
  if (op == "or")
    return Variants::Or(a, b);
  return Variants::Xor(a, b);
}

TEST(CoreVariant, Arithmetic) {
  // Integer sums widen instead of wrapping: INT32_MAX + 1 becomes varInt64, and INT64_MAX + 1
  // becomes a double. Two strings join, but a string and a number add as doubles, so "10" + 5 is
  // 15. Null swallows the other operand, while Empty leaves it unchanged. A date plus a number
  // stays a date, but the difference of two dates is a plain number. Integer division cuts towards
  // zero: -7 div 2 is -3 with remainder -1. Booleans combine logically and integers bit by bit: 12
  // and 10 is 8.
  const ArithCase cases[] = {
      {"+", Variant(2), Variant(3), Variant(5), varInteger},
      {"+", Variant(int16_t(2)), Variant(int8_t(3)), Variant(5), varInteger},
      {"+", Variant(INT32_MAX), Variant(1), Variant(int64_t(INT32_MAX) + 1), varInt64},
      {"+", Variant(INT64_MAX), Variant(int64_t(1)), Variant(9223372036854775808.0), varDouble},
      {"+", Variant(2), Variant(0.5), Variant(2.5), varDouble},
      {"+", Variant("ab"), Variant("cd"), Variant("abcd"), varString},
      {"+", Variant("10"), Variant(5), Variant(15), varDouble},
      {"+", Variant(), Variant("x"), Variant("x"), varString},
      {"+", Variant(), Variant(4), Variant(4), varInteger},
      {"+", Variant(true), Variant(1), Variant(0), varInteger},
      {"+", Variant::Null(), Variant(1), Variant::Null(), varNull},
      {"+", Variant("a"), Variant::Null(), Variant::Null(), varNull},
      {"+", Variant::FromDate(10), Variant(1), Variant::FromDate(11), varDate},
      {"-", Variant::FromDate(10), Variant::FromDate(4), Variant(6.0), varDouble},
      {"+", Variant(Currency::FromDouble(1.25)), Variant(2), Variant(Currency::FromDouble(3.25)),
       varCurrency},
      {"*", Variant(Currency::FromDouble(1.5)), Variant(Currency::FromDouble(1.5)),
       Variant(Currency::FromDouble(2.25)), varCurrency},
      {"-", Variant(7), Variant(10), Variant(-3), varInteger},
      {"*", Variant(6), Variant("0.5"), Variant(3.0), varDouble},
      {"/", Variant(7), Variant(2), Variant(3.5), varDouble},
      {"/", Variant(6), Variant(3), Variant(2.0), varDouble},
      {"div", Variant(7), Variant(2), Variant(3), varInteger},
      {"div", Variant(-7), Variant(2), Variant(-3), varInteger},
      {"mod", Variant(-7), Variant(2), Variant(-1), varInteger},
      {"and", Variant(true), Variant(false), Variant(false), varBoolean},
      {"or", Variant(true), Variant("False"), Variant(true), varBoolean},
      {"xor", Variant(true), Variant(true), Variant(false), varBoolean},
      {"and", Variant(12), Variant(10), Variant(8), varInteger},
      {"or", Variant(12), Variant(3), Variant(15), varInteger},
      {"and", Variant::Null(), Variant(true), Variant::Null(), varNull},
  };
  for (const auto &c : cases) {
    // VarToStr is used because some operands are Null, for which AsString would throw.
    SCOPED_TRACE(std::string(Variants::VarToStr(c.a)) + " " + c.op + " " + Variants::VarToStr(c.b));
    Variant r = Apply(c.op, c.a, c.b);
    // Equality works across subtypes, as Variant(2.0) equals Variant(2), so the subtype needs its
    // own check.
    EXPECT_EQ(r.Type(), c.type);
    EXPECT_EQ(r, c.result);
  }
  EXPECT_EQ(-Variant(5), Variant(-5));
  EXPECT_EQ((-Variant(Currency::FromDouble(2))).Type(), varCurrency);
  // The positive counterpart of INT64_MIN does not fit in 64 signed bits, so the result moves to a
  // double.
  EXPECT_EQ(-Variant(INT64_MIN), Variant(9223372036854775808.0));
  EXPECT_TRUE((-Variant::Null()).IsNull());
  EXPECT_EQ(Variants::Not(Variant(true)), Variant(false));
  // For an integer, Not flips every bit, so 0 becomes -1; for a Boolean it is the logical
  // opposite.
  EXPECT_EQ(Variants::Not(Variant(0)), Variant(-1));
  EXPECT_TRUE(Variants::Not(Variant::Null()).IsNull());
}

TEST(CoreVariant, ArithmeticErrors) {
  EXPECT_THROW(Variant("abc") + Variant(1), EVariantTypeCastError);
  // The real division tells two cases apart: a nonzero number over zero, and zero over zero.
  // Integer division by zero has an exception class of its own.
  EXPECT_THROW(Variant(1) / Variant(0), EZeroDivide);
  EXPECT_THROW(Variant(0) / Variant(0), EInvalidOp);
  EXPECT_THROW(Variants::IntDiv(Variant(1), Variant(0)), EDivByZero);
  // The empty Variant counts as 0 here, so it is refused as a divisor.
  EXPECT_THROW(Variants::Mod(Variant(1), Variant()), EDivByZero);
  // The quotient would be 2 to the 63rd, one more than Int64 can hold.
  EXPECT_THROW(Variants::IntDiv(Variant(INT64_MIN), Variant(int64_t(-1))), EVariantOverflowError);
  // The remainder is plainly 0, yet C++ leaves this operation undefined on the built-in type, so
  // the implementation has to treat a divisor of -1 specially.
  EXPECT_EQ(Variants::Mod(Variant(INT64_MIN), Variant(int64_t(-1))), Variant(0));
  EXPECT_THROW(Variant::Array({}) + Variant(1), EVariantInvalidOpError);
  // Currency overflow is an error; it does not widen to a double as integer sums do.
  EXPECT_THROW(Variant(Currency::FromScaled(INT64_MAX)) + Variant(Currency::FromScaled(1)),
               EVariantOverflowError);
}

TEST(CoreVariant, Comparison) {
  // The expected relation is given once and the operators are checked against it. A string next to
  // a number is compared as a number and next to a date as a date, while two strings compare by
  // bytes, so "a" comes after "B". Null equals Null and sorts below everything it is paired with
  // here. NaN and unequal arrays have no order, only vrNotEqual. Array items compare by value, so
  // 1 matches 1.0.
  struct Case {
    Variant a, b;
    Variants::TVariantRelationship rel;
  } cases[] = {
      {Variant(1), Variant(2), Variants::vrLessThan},
      {Variant(2.0), Variant(2), Variants::vrEqual},
      {Variant(int64_t(1) << 53), Variant(double(int64_t(1) << 53)), Variants::vrEqual},
      {Variant("10"), Variant(9), Variants::vrGreaterThan}, // numerically
      {Variant("10"), Variant("9"), Variants::vrLessThan},  // by bytes
      {Variant("abc"), Variant("abc"), Variants::vrEqual},
      {Variant("a"), Variant("B"), Variants::vrGreaterThan},
      {Variant::Null(), Variant::Null(), Variants::vrEqual},
      {Variant::Null(), Variant(-100), Variants::vrLessThan},
      {Variant(""), Variant::Null(), Variants::vrGreaterThan},
      {Variant(), Variant(0), Variants::vrEqual},
      {Variant(), Variant(""), Variants::vrEqual},
      {Variant(Currency::FromDouble(1.5)), Variant(1), Variants::vrGreaterThan},
      {Variant(Currency::FromDouble(1.5)), Variant(1.5), Variants::vrEqual},
      {Variant::FromDate(3), Variant(3), Variants::vrEqual},
      {Variant::FromDate(45000), Variant("3/15/2023"), Variants::vrEqual},
      {Variant("3/16/2023"), Variant::FromDate(45000.5), Variants::vrGreaterThan},
      {Variant(true), Variant(false), Variants::vrLessThan}, // True is -1
      {Variant(NAN), Variant(1.0), Variants::vrNotEqual},
      {Variant::Array({Variant(1), Variant("a")}), Variant::Array({Variant(1.0), Variant("a")}),
       Variants::vrEqual},
      {Variant::Array({Variant(1)}), Variant::Array({Variant(2)}), Variants::vrNotEqual},
  };
  for (const auto &c : cases) {
    // Traces the subtypes instead of the values, since an array has no string form and AsString
    // would throw.
    SCOPED_TRACE(Variant::TypeName(c.a.Type()) + " vs " + Variant::TypeName(c.b.Type()));
    EXPECT_EQ(Variants::Compare(c.a, c.b), c.rel);
    EXPECT_EQ(c.a == c.b, c.rel == Variants::vrEqual);
    EXPECT_EQ(c.a != c.b, c.rel != Variants::vrEqual);
    EXPECT_EQ(c.a < c.b, c.rel == Variants::vrLessThan);
    // Greater-or-equal is not simply the opposite of less-than: for vrNotEqual, as with NaN, both
    // are false.
    EXPECT_EQ(c.a >= c.b, c.rel == Variants::vrGreaterThan || c.rel == Variants::vrEqual);
  }
  // The cast to void discards the result, since only the exception matters.
  EXPECT_THROW((void)(Variant("x") < Variant(1)), EVariantTypeCastError);
  // An array compares only with another array; a scalar partner is an invalid operation, not
  // merely unequal.
  EXPECT_THROW((void)(Variant::Array({}) == Variant(1)), EVariantInvalidOpError);
}

TEST(CoreVariant, Arrays) {
  Variant a = Variant::Array({Variant(1), Variant("two"), Variant::Null()});
  // The type is the array flag combined with the item type.
  EXPECT_EQ(a.Type(), varArray | varVariant);
  EXPECT_EQ(Variant::TypeName(a.Type()), "Array Variant");
  EXPECT_EQ(a.ArrayLowBound(), 0);
  EXPECT_EQ(a.ArrayHighBound(), 2);
  EXPECT_EQ(a[1].AsString(), "two");
  Variant copy = a;
  copy[0] = Variant(9);
  EXPECT_EQ(a[0], Variant(1)); // copies do not share their items
  EXPECT_THROW(a[3], EVariantBadIndexError);
  EXPECT_THROW(a[-1], EVariantBadIndexError);
  // Indexing a Variant that is not an array raises the same error as an index out of range.
  EXPECT_THROW(Variant(1)[0], EVariantBadIndexError);
  EXPECT_THROW(a.AsString(), EVariantTypeCastError);
  // With a low bound of 0 and a high bound of -1, a loop over an empty array runs zero times.
  EXPECT_EQ(Variant::Array({}).ArrayHighBound(), -1);
}

// Text follows the process-wide settings, as the service switches them.
TEST(CoreVariant, TextFollowsTheFormatSettings) {
  // The settings are global, so they are saved first and restored below; otherwise later tests
  // would read and write numbers with a comma. The checks in between are EXPECT, not ASSERT, so a
  // failed one does not return before the restore.
  TFormatSettings saved = FormatSettings;
  FormatSettings = TestTools::BrazilianFormat(FormatSettings);
  EXPECT_EQ(Variant(2.5).AsString(), "2,5");
  EXPECT_EQ(Variant(Currency::FromDouble(12.5)).AsString(), "12,5");
  EXPECT_EQ(Variant::FromDate(45000).AsString(), "15/03/2023");
  EXPECT_DOUBLE_EQ(Variant("2,5").AsDouble(), 2.5);
  // Once the comma is the decimal separator, the point is refused instead of being accepted as a
  // second form.
  EXPECT_THROW(Variant("2.5").AsDouble(), EVariantTypeCastError);
  // Arithmetic parses its string operands by the same settings, so "1,5" counts as 1.5.
  EXPECT_EQ(Variant("1,5") + Variant(1), Variant(2.5));
  FormatSettings = saved;
  EXPECT_EQ(Variant(2.5).AsString(), "2.5");
}

TEST(CoreVariant, Tests) {
  EXPECT_TRUE(Variant(Currency()).IsNumeric());
  EXPECT_TRUE(Variant(true).IsNumeric());
  // A date is not numeric, although it is held as a day count and takes part in arithmetic.
  EXPECT_FALSE(Variant::FromDate(1).IsNumeric());
  EXPECT_FALSE(Variant("1").IsNumeric());
  EXPECT_TRUE(Variant(int8_t(1)).IsOrdinal());
  EXPECT_FALSE(Variant(1.0f).IsOrdinal());
  EXPECT_TRUE(Variant().IsEmptyOrNull());
  // 200 does not fit the signed 8-bit subtype, so an unsigned byte is held as varInteger.
  EXPECT_EQ(Variant(uint8_t(200)).Type(), varInteger);
  // The value exceeds the signed 32-bit range and must survive intact, so it is read back as
  // Int64.
  EXPECT_EQ(Variant(4000000000u).AsInt64(), 4000000000);
  EXPECT_EQ(Variant(size_t(7)).Type(), varInt64);
  // The largest unsigned 64-bit value does not fit Int64, so it is held as a double, which can
  // only approximate it.
  EXPECT_EQ(Variant(UINT64_MAX).Type(), varDouble);
  EXPECT_TRUE(Variant::Null().IsEmptyOrNull());
}

} // namespace
