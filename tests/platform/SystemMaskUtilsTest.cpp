// Texts formatted through edit masks.
#include <gtest/gtest.h>

#include "platform/system/MaskUtils.h"

TEST(SystemMaskUtils, FormatMaskText) {
  TFormatSettings fs;
  struct Case {
    const char *mask, *value, *expected;
  } cases[] = {
      // Literals inserted into a value of characters only.
      {"(999)000-0000;0;_", "5551234567", "(555)123-4567"},
      {"(999)000-0000;0;_", "555", "(555)   -    "},
      {"000.000.000-00;0;_", "12345678901", "123.456.789-01"},
      {"00/00/0000;0;_", "01022008", "01/02/2008"},
      {"!000-00;0;_", "12", "   -12"},
      {"\\A00;0;_", "12", "A12"}, // an escaped place letter is a literal
      {"00:00;0;_", "1230", "12:30"},
      // Literals already in the value: stretches are padded.
      {"!99/99/0000;1;_", "1/2/2008", " 1/ 2/2008"},
      {"99/99/0000;1;_", "1/2/2008", "1 /2 /2008"},
      {"99/99/0000", "01/02/2008", "01/02/2008"},
      {"99/99/0000", "01/02", "01/02/    "},
      {"00-00", "123-4", "123-4 "}, // a longer stretch is kept whole
      {"", "abc", "abc"},
      {"LL", "", "  "},
  };
  for (const auto &c : cases)
    EXPECT_EQ(FormatMaskText(c.mask, c.value, fs), c.expected) << c.mask << " " << c.value;

  TFormatSettings dots;
  dots.DateSeparator = '.';
  dots.TimeSeparator = 'h';
  EXPECT_EQ(FormatMaskText("00/00/0000;0;_", "01022008", dots), "01.02.2008");
  EXPECT_EQ(FormatMaskText("00:00;0;_", "1230", dots), "12h30");
  EXPECT_EQ(FormatMaskText("99/99", "1.2", dots), "1 .2 ");
  // A value whose separator is not the settings' one is one stretch.
  EXPECT_EQ(FormatMaskText("99/99", "1/2", dots), "1/2.  ");
}
