// Date and time texts as drivers and data packets give them, on both sides of
// 30 December 1899, where the value's sign changes.
#include <gtest/gtest.h>

#include "platform/data/DbDriver.h"

TEST(DataDateText, RoundTripsAroundTheEpoch) {
  struct Case {
    const char *text;
    double value;
  } cases[] = {
      {"1899-12-30 00:00:00.000", 0.0},      {"1899-12-30 06:00:00.000", 0.25},
      {"1899-12-29 06:00:00.000", -1.25},    {"1899-12-29 18:00:00.000", -1.75},
      {"1800-01-01 12:00:00.000", -36522.5}, {"2024-02-29 12:00:00.000", 45351.5},
  };
  for (const auto &c : cases) {
    EXPECT_DOUBLE_EQ(DbDriver::ParseIsoDateTime(c.text, ftDateTime), c.value) << c.text;
    EXPECT_EQ(DbDriver::FormatIsoDateTime(c.value, ftDateTime), c.text) << c.value;
  }
}
