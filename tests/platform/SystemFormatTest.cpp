// Number formatting: the default settings, format pictures, float texts and
// reading floats.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/system/Format.h"
#include "tests/TestTools.h"

// Pins down the exact texts that numbers turn into and the texts accepted as numbers. The tables
// run each row twice, with the default settings and with Brazilian ones, whose decimal and
// thousand separators are swapped, so a separator that ignores the settings passed in shows up at
// once. The last test goes from text to number and covers the three ways of reporting bad input: a
// false result, an exception and a default value.
TEST(SystemFormat, DefaultsAreUnitedStatesEnglish) {
  TFormatSettings fs;
  EXPECT_EQ(fs.DecimalSeparator, '.');
  EXPECT_EQ(fs.ThousandSeparator, ',');
  EXPECT_EQ(fs.DateSeparator, '/');
  EXPECT_EQ(fs.TimeSeparator, ':');
  EXPECT_EQ(fs.ShortDateFormat, "m/d/yyyy");
  EXPECT_EQ(fs.LongDateFormat, "dddd, mmmm d, yyyy");
  EXPECT_EQ(fs.ShortTimeFormat, "h:nn AMPM");
  EXPECT_EQ(fs.LongTimeFormat, "h:nn:ss AMPM");
  // The shared settings object must start with the same values as a newly made one.
  EXPECT_EQ(FormatSettings.ShortDateFormat, "m/d/yyyy");
}

TEST(SystemFormat, FormatFloatPictures) {
  TFormatSettings us;
  TFormatSettings br = TestTools::BrazilianFormat();
  // Sections are split by ";" into positive, negative and zero. The double nearest 2.675 lies
  // slightly below it and would round to 2.67; cut to 15 digits first it is 2.675 again and gives
  // 2.68. Digits beyond the picture go to its first place, so 1234567 in "000-000" gives
  // "1234-567". A minus goes before leading literals, as in "-R$ 1,500.00", but a negative section
  // that is used supplies its own sign.
  struct Case {
    const char *picture;
    double value;
    const char *us, *br;
  } cases[] = {
      {"0.00", 3.14159, "3.14", "3,14"},
      {"0.00", 2.675, "2.68", "2,68"}, // 15 significant digits before rounding
      {"0.00", 0.125, "0.13", "0,13"}, // halves away from zero
      {"0.00", -0.125, "-0.13", "-0,13"},
      {"0.00", -0.001, "0.00", "0,00"}, // a zero result has no sign
      {"#,##0.00", 1234567.891, "1,234,567.89", "1.234.567,89"},
      {"#,##0.00", 999.999, "1,000.00", "1.000,00"},
      {"#,##0.00", -1234.5, "-1,234.50", "-1.234,50"},
      {"#,##0", 0, "0", "0"},
      {"#", 0, "", ""},
      {"#.##", 0.5, ".5", ",5"},
      {"#.##", 1, "1", "1"},
      {"0.##", 1.5, "1.5", "1,5"},
      {"0.0#", 1.5, "1.5", "1,5"},
      {"0.0#", 1.555, "1.56", "1,56"},
      {"00000", 42, "00042", "00042"},
      {"0", 123456, "123456", "123456"},
      {"0", 0.5, "1", "1"},
      {"0", -0.5, "-1", "-1"},
      {"000-000", 123456, "123-456", "123-456"},
      {"000-000", 1234567, "1234-567", "1234-567"},
      {"000000000000.00", 1234.5, "000000001234.50", "000000001234,50"},
      {"R$ #,##0.00", 1500, "R$ 1,500.00", "R$ 1.500,00"},
      {"R$ #,##0.00", -1500, "-R$ 1,500.00", "-R$ 1.500,00"},
      {"\"Total: \"0.0", 7, "Total: 7.0", "Total: 7,0"},
      {"'x.#,0'0", 7, "x.#,07", "x.#,07"},
      {"0.00;(0.00)", -5, "(5.00)", "(5,00)"},
      {"0.00;(0.00)", 5, "5.00", "5,00"},
      {"0.00;(0.00);zero", 0, "zero", "zero"},
      {"0.00;;zero", -5, "-5.00", "-5,00"}, // an empty section falls back to the first
      {"0.0;-0.0;nil", 0.01, "nil", "nil"}, // rounds to zero: the zero section
      {"0.00E+00", 12345, "1.23E+04", "1,23E+04"},
      {"0.00E+00", 0.00012345, "1.23E-04", "1,23E-04"},
      {"0.00E-00", 12345, "1.23E04", "1,23E04"},
      {"0.###E+0", -0.5, "-5E-1", "-5E-1"},
      {"0.00e+000", 0, "0.00e+000", "0,00e+000"},
      {"", 1.5, "1.5", "1,5"},
      {"0.00", 1e20, "1E20", "1E20"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(FormatFloat(c.picture, c.value, us), c.us) << c.picture << " " << c.value;
    EXPECT_EQ(FormatFloat(c.picture, c.value, br), c.br) << c.picture << " " << c.value;
  }
  // Values that are not finite ignore the picture, and infinity keeps its sign.
  EXPECT_EQ(FormatFloat("0.00", std::numeric_limits<double>::quiet_NaN()), "NAN");
  EXPECT_EQ(FormatFloat("0.00", -std::numeric_limits<double>::infinity()), "-INF");
}

TEST(SystemFormat, FloatToStrAndFormats) {
  TFormatSettings us;
  TFormatSettings br = TestTools::BrazilianFormat();
  // Precision counts significant digits. Digits counts decimals for the fixed, number and currency
  // formats, but the least exponent digits for ffExponent, so 3 gives "E+003". Precision applies
  // first: 1234.5678 with precision 6 becomes 1234.57 and is then filled up to "1234.5700". The
  // general format switches to an exponent at 1E15 and at 0.00001, while 0.0001 is still written
  // out.
  struct Case {
    double value;
    TFloatFormat format;
    int precision, digits;
    const char *us, *br;
  } cases[] = {
      {1.5, ffGeneral, 15, 0, "1.5", "1,5"},
      {0.1, ffGeneral, 15, 0, "0.1", "0,1"},
      {100, ffGeneral, 15, 0, "100", "100"},
      {0.0001, ffGeneral, 15, 0, "0.0001", "0,0001"},
      {0.00001, ffGeneral, 15, 0, "1E-5", "1E-5"},
      {1e15, ffGeneral, 15, 0, "1E15", "1E15"},
      {123456789012345.0, ffGeneral, 15, 0, "123456789012345", "123456789012345"},
      {1.0 / 3, ffGeneral, 15, 0, "0.333333333333333", "0,333333333333333"},
      {-2.5e-10, ffGeneral, 15, 2, "-2.5E-10", "-2,5E-10"},
      {0, ffGeneral, 15, 0, "0", "0"},
      {1234.5678, ffExponent, 6, 3, "1.23457E+003", "1,23457E+003"},
      {-0.000123, ffExponent, 3, 0, "-1.23E-4", "-1,23E-4"},
      {0, ffExponent, 4, 2, "0.000E+00", "0,000E+00"},
      {1234.5678, ffFixed, 15, 2, "1234.57", "1234,57"},
      {1234.5678, ffFixed, 6, 4, "1234.5700", "1234,5700"},
      {-0.004, ffFixed, 15, 2, "0.00", "0,00"},
      {0.5, ffFixed, 15, 0, "1", "1"},
      {1234567.891, ffNumber, 15, 2, "1,234,567.89", "1.234.567,89"},
      {-1234.5, ffNumber, 15, 0, "-1,235", "-1.235"},
      {1234.5, ffCurrency, 15, 2, "$1,234.50", "$1.234,50"},
      {-1234.5, ffCurrency, 15, 2, "($1,234.50)", "($1.234,50)"},
      {1e20, ffFixed, 15, 2, "1E20", "1E20"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits, us), c.us) << c.value;
    EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits, br), c.br) << c.value;
  }
  EXPECT_EQ(FloatToStr(297), "297");
  EXPECT_EQ(FloatToStr(-12.25, br), "-12,25");

  TFormatSettings fs;
  // The position in the list is the NegCurrFormat value: 0 gives "($1.00)" and 5 gives "-1.00$".
  const char *negatives[] = {"($1.00)", "-$1.00",  "$-1.00",   "$1.00-",  "(1.00$)", "-1.00$",
                             "1.00-$",  "1.00$-",  "-1.00 $",  "-$ 1.00", "1.00 $-", "$ 1.00-",
                             "$ -1.00", "1.00- $", "($ 1.00)", "(1.00 $)"};
  for (int f = 0; f < 16; ++f) {
    fs.NegCurrFormat = static_cast<uint8_t>(f);
    EXPECT_EQ(FloatToStrF(-1, ffCurrency, 15, 2, fs), negatives[f]) << f;
  }
  const char *positives[] = {"$1.00", "1.00$", "$ 1.00", "1.00 $"};
  // NegCurrFormat is still 15 from the loop above, which does not matter for a positive amount.
  for (int f = 0; f < 4; ++f) {
    fs.CurrencyFormat = static_cast<uint8_t>(f);
    EXPECT_EQ(FloatToStrF(1, ffCurrency, 15, 2, fs), positives[f]) << f;
  }
}

TEST(SystemFormat, StrToFloat) {
  TFormatSettings us;
  TFormatSettings br = TestTools::BrazilianFormat();
  // Under the Brazilian settings "1.5" is refused, because the thousand separator is not accepted
  // in input. Spaces around the number are allowed but a tab is not. A number too small for a
  // double reads as 0, while one too large is an error. The zeros in refused rows are not
  // compared.
  struct Case {
    const char *text;
    bool usOk;
    double usValue;
    bool brOk;
    double brValue;
  } cases[] = {
      {"1.5", true, 1.5, false, 0},
      {"1,5", false, 0, true, 1.5},
      {"  -2.25  ", true, -2.25, false, 0},
      {"+3", true, 3, true, 3},
      {"1e3", true, 1000, true, 1000},
      {"1.5E-2", true, 0.015, false, 0},
      {".5", true, 0.5, false, 0},
      {"5.", true, 5, false, 0},
      {"1e-400", true, 0, true, 0},
      {"1e400", false, 0, false, 0},
      {"1,000.5", false, 0, false, 0}, // no thousands separators
      {"", false, 0, false, 0},
      {".", false, 0, false, 0},
      {"1e", false, 0, false, 0},
      {"abc", false, 0, false, 0},
      {"12x", false, 0, false, 0},
      {"inf", false, 0, false, 0},
      {"nan", false, 0, false, 0},
      {"\t1", false, 0, false, 0},
  };
  for (const auto &c : cases) {
    // No row expects -99, so a call that reports success without storing a value fails the
    // comparison.
    double v = -99;
    EXPECT_EQ(TryStrToFloat(c.text, v, us), c.usOk) << c.text;
    if (c.usOk) {
      EXPECT_DOUBLE_EQ(v, c.usValue) << c.text;
    }
    // Reset, or the result of the first call could pass for that of the second.
    v = -99;
    EXPECT_EQ(TryStrToFloat(c.text, v, br), c.brOk) << c.text;
    if (c.brOk) {
      EXPECT_DOUBLE_EQ(v, c.brValue) << c.text;
    }
  }
  try {
    // If nothing is thrown, FAIL ends the test here; otherwise the message must quote the text as
    // it was given.
    StrToFloat("1,5", us);
    FAIL() << "no exception";
  } catch (const EConvertError &e) {
    EXPECT_EQ(e.Message, "'1,5' is not a valid floating point value");
  }
  EXPECT_EQ(StrToFloatDef("x", 7, us), 7);
}
