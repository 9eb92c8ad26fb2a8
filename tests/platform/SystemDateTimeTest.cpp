// Dates and times: encoding and decoding, the clock, format pictures and
// reading dates and times as text.
#include <gtest/gtest.h>

#include <ctime>

#include "platform/system/DateTime.h"
#include "platform/system/Format.h"
#include "tests/TestTools.h"

TEST(SystemDateTime, EncodeAndDecode) {
  // The serial counts days from 30 December 1899, which is 0, and is negative before it. The
  // weekday runs from 1 for Sunday to 7 for Saturday. 1900 was no leap year: 1 February is 33, and
  // 28 days later 1 March is 61.
  struct Case {
    int y, m, d;
    double serial;
    int dow;
  } cases[] = {
      {1899, 12, 30, 0, 7},  {1899, 12, 31, 1, 1},       {1900, 1, 1, 2, 2},
      {1900, 3, 1, 61, 5},   {2000, 2, 29, 36585, 3},    {2008, 2, 1, 39479, 6},
      {1, 1, 1, -693593, 2}, {9999, 12, 31, 2958465, 6}, {1899, 12, 29, -1, 6},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
    int y, m, d;
    DecodeDate(c.serial, y, m, d);
    // Packs the three parts into one number, so a single comparison covers them all: 1 February
    // 2008 gives 20080201.
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d) << c.serial;
    EXPECT_EQ(DayOfWeek(c.serial), c.dow) << c.serial;
  }
  // Days and months outside the calendar, with a 29 February in a common year, and years outside 1
  // to 9999.
  for (auto bad : {std::array<int, 3>{2001, 2, 29},
                   {2000, 13, 1},
                   {0, 1, 1},
                   {10000, 1, 1},
                   {2000, 4, 31},
                   {2000, 1, 0}}) {
    TDateTime v;
    EXPECT_FALSE(TryEncodeDate(bad[0], bad[1], bad[2], v));
  }
  EXPECT_THROW(EncodeDate(2001, 2, 29), EConvertError);

  EXPECT_DOUBLE_EQ(EncodeTime(6, 0, 0, 0), 0.25);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  int h, n, s, ms;
  DecodeTime(EncodeTime(23, 59, 59, 999), h, n, s, ms);
  // Hours, minutes, seconds and milliseconds packed into one number: 23:59:59.999 gives 235959999.
  EXPECT_EQ(h * 10000000 + n * 100000 + s * 1000 + ms, 235959999);
  // The fraction of a day before 1899 still counts forward.
  DecodeTime(-1.25, h, n, s, ms);
  // The whole part, -1, is the day and 0.25 the time, so this is 6:00 on 29 December 1899, not
  // 18:00.
  EXPECT_EQ(h, 6);
  int y, m, d;
  DecodeDate(-1.25, y, m, d);
  EXPECT_EQ(y * 10000 + m * 100 + d, 18991229);
  // A time a hair short of midnight rounds to the next day, not to 24:00.
  DecodeDate(39479.99999999999, y, m, d);
  DecodeTime(39479.99999999999, h, n, s, ms);
  // Serial 39479 is 1 February 2008, and the value lies about a microsecond before the next
  // midnight. Date and time have to round together, or the result would be midnight of the wrong
  // day.
  EXPECT_EQ(d, 2);
  EXPECT_EQ(h, 0);
  // Far outside the calendar: decoding gives year 0 instead of raising an error.
  DecodeDate(1e300, y, m, d);
  EXPECT_EQ(y, 0);
}

TEST(SystemDateTime, Clock) {
  time_t t = time(nullptr);
  struct tm local;
  localtime_r(&t, &local);
  TDateTime now = Now();
  int y, m, d;
  DecodeDate(now, y, m, d);
  // Allow the minute to turn over between the two readings.
  TDateTime expected = EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
                       EncodeTime(local.tm_hour, local.tm_min, local.tm_sec, 0);
  // The values are in days, so this allows two seconds. Some tolerance is needed anyway, as the
  // expected time has no milliseconds.
  EXPECT_NEAR(now, expected, 2.0 / 86400);
  // The cast drops the time of day and leaves the serial of the day.
  EXPECT_EQ(Date(), static_cast<double>(static_cast<int64_t>(now)));
  EXPECT_GE(Time(), 0.0);
  EXPECT_LT(Time(), 1.0);
  EXPECT_EQ(CurrentYear(), local.tm_year + 1900);
}

TEST(SystemDateTime, FormatDateTimePictures) {
  TFormatSettings us;
  TFormatSettings br = TestTools::BrazilianFormat();
  // Friday 1 February 2008, 14:05:09.007
  TDateTime v = EncodeDate(2008, 2, 1) + EncodeTime(14, 5, 9, 7);
  // Half past midnight, for the 12-hour clock, which must show 12 and not 0.
  TDateTime morning = EncodeDate(2008, 12, 25) + EncodeTime(0, 30, 0, 0);
  // One expected text for each of the two settings. They differ only where the picture uses the
  // short date format: ddddd, c and the empty picture, which acts like c.
  struct Case {
    const char *picture;
    TDateTime value;
    const char *us, *br;
  } cases[] = {
      {"d/m/yy", v, "1/2/08", "1/2/08"},
      {"dd/mm/yyyy", v, "01/02/2008", "01/02/2008"},
      {"DD/MM/YYYY", v, "01/02/2008", "01/02/2008"},
      {"ddd dddd", v, "Fri Friday", "Fri Friday"},
      {"mmm mmmm", v, "Feb February", "Feb February"},
      {"ddddd", v, "2/1/2008", "01/02/2008"},
      {"dddddd", v, "Friday, February 1, 2008", "Friday, February 1, 2008"},
      {"hh:nn:ss.zzz", v, "14:05:09.007", "14:05:09.007"},
      {"h:mm", v, "14:05", "14:05"}, // m after h is minutes
      {"h:n:s z", v, "14:5:9 7", "14:5:9 7"},
      {"hh:nn am/pm", v, "02:05 pm", "02:05 pm"},
      {"h:nn AM/PM", morning, "12:30 AM", "12:30 AM"},
      {"h:nn a/p", v, "2:05 p", "2:05 p"},
      {"h:nn AMPM", v, "2:05 PM", "2:05 PM"},
      {"t", v, "2:05 PM", "2:05 PM"},
      {"tt", v, "2:05:09 PM", "2:05:09 PM"},
      {"c", v, "2/1/2008 2:05:09 PM", "01/02/2008 2:05:09 PM"},
      {"", EncodeDate(2008, 2, 1), "2/1/2008", "01/02/2008"}, // midnight: no time
      {"\"day\" d 'of' mmmm", v, "day 1 of February", "day 1 of February"},
      {"yyyy-mm-dd", v, "2008-02-01", "2008-02-01"},
      {"aaaa aaa", v, "Friday Fri", "Friday Fri"},
      {"x", v, "x", "x"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(FormatDateTime(c.picture, c.value, us), c.us) << c.picture;
    EXPECT_EQ(FormatDateTime(c.picture, c.value, br), c.br) << c.picture;
  }
  TFormatSettings dots = us;
  // In a picture / and : stand for the separators of the settings, so both come out as dots below.
  dots.DateSeparator = '.';
  dots.TimeSeparator = '.';
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", v, dots), "01.02.2008 14.05");
  // A format that names itself stops instead of recursing forever.
  TFormatSettings loop = us;
  // The picture ddddd means the short date format, which here is ddddd again. The expected result
  // is empty text.
  loop.ShortDateFormat = "ddddd";
  EXPECT_EQ(FormatDateTime("ddddd", v, loop), "");

  EXPECT_EQ(DateToStr(v, br), "01/02/2008");
  EXPECT_EQ(TimeToStr(v, us), "2:05:09 PM");
  EXPECT_EQ(DateTimeToStr(v, us), "2/1/2008 2:05:09 PM");
}

TEST(SystemDateTime, ReadingDates) {
  TFormatSettings us;
  TFormatSettings br = TestTools::BrazilianFormat();
  TFormatSettings ymd;
  ymd.ShortDateFormat = "yyyy-mm-dd";
  ymd.DateSeparator = '-';
  int thisYear = CurrentYear();
  struct Case {
    const char *text;
    const TFormatSettings *fs;
    // Zero works as the mark because no valid date has year 0. The entry 31/12/99 carries it as
    // well, but is handled separately in the loop.
    int y, m, d; // y 0: not a date
  } cases[] = {
      {"2/1/2008", &us, 2008, 2, 1},
      {"01/02/2008", &br, 2008, 2, 1},
      {" 1 / 2 / 2008 ", &br, 2008, 2, 1},
      {"1/2/2008/", &br, 2008, 2, 1},
      {"2008-02-01", &ymd, 2008, 2, 1},
      {"31/12/99", &br, 0, 0, 0}, // filled below: depends on the year
      {"29/02/2001", &br, 0, 0, 0},
      {"01/02", &br, thisYear, 2, 1},
      {"1/2", &us, thisYear, 1, 2},
      {"01/02/2008 10:00", &br, 0, 0, 0},
      {"01-02-2008", &br, 0, 0, 0},
      {"", &br, 0, 0, 0},
      {"abc", &br, 0, 0, 0},
      {"1/2/20081", &br, 0, 0, 0},
      {"32/01/2008", &br, 0, 0, 0},
  };
  for (const auto &c : cases) {
    TDateTime v = -1;
    bool ok = TryStrToDate(c.text, v, *c.fs);
    if (std::string(c.text) == "31/12/99") {
      ASSERT_TRUE(ok);
      int y, m, d;
      DecodeDate(v, y, m, d);
      // A year of two digits falls in the hundred years that begin 50 years before the current
      // one. In 2024 the window starts at 1974, so 99 means 1999.
      int base = thisYear - 50;
      int expected = base / 100 * 100 + 99;
      if (expected < base)
        expected += 100;
      EXPECT_EQ(y, expected);
      continue;
    }
    EXPECT_EQ(ok, c.y != 0) << c.text;
    if (ok && c.y != 0) {
      EXPECT_EQ(v, EncodeDate(c.y, c.m, c.d)) << c.text;
    }
  }
  try {
    StrToDate("29/02/2001", br);
    FAIL() << "no exception";
  } catch (const EConvertError &e) {
    // The message quotes the text as it was given.
    EXPECT_EQ(e.Message, "'29/02/2001' is not a valid date");
  }
}

TEST(SystemDateTime, ReadingTimesAndBoth) {
  TFormatSettings us;
  TFormatSettings br = TestTools::BrazilianFormat();
  // With AM or PM the hour must lie between 1 and 12, so 13:00 PM and 0:10 AM fail, while 12:30 am
  // is half past midnight. The marker may stand before or after the time.
  struct Case {
    const char *text;
    bool ok;
    int h, n, s, ms;
  } times[] = {
      {"14:05", true, 14, 5, 0, 0},     {"2:05:09 PM", true, 14, 5, 9, 0},
      {"12:30 am", true, 0, 30, 0, 0},  {"12:00 PM", true, 12, 0, 0, 0},
      {"PM 3:15", true, 15, 15, 0, 0},  {"10:20:30.456", true, 10, 20, 30, 456},
      {"7", true, 7, 0, 0, 0},          {"13:00 PM", false, 0, 0, 0, 0},
      {"0:10 AM", false, 0, 0, 0, 0},   {"24:00", false, 0, 0, 0, 0},
      {"10:60", false, 0, 0, 0, 0},     {"10:", false, 0, 0, 0, 0},
      {"10:00 xyz", false, 0, 0, 0, 0}, {"", false, 0, 0, 0, 0},
  };
  for (const auto &c : times) {
    TDateTime v;
    EXPECT_EQ(TryStrToTime(c.text, v, us), c.ok) << c.text;
    // The value is compared only after a success; v has no starting value, so after a failure it
    // must not be read.
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, EncodeTime(c.h, c.n, c.s, c.ms)) << c.text;
    }
  }
  EXPECT_THROW(StrToTime("25:00", us), EConvertError);
  try {
    StrToTime("x", us);
  } catch (const EConvertError &e) {
    EXPECT_EQ(e.Message, "'x' is not a valid time");
  }

  TDateTime v;
  ASSERT_TRUE(TryStrToDateTime("01/02/2008 10:30", v, br));
  EXPECT_DOUBLE_EQ(v, EncodeDate(2008, 2, 1) + EncodeTime(10, 30, 0, 0));
  ASSERT_TRUE(TryStrToDateTime("01/02/2008", v, br));
  EXPECT_EQ(v, EncodeDate(2008, 2, 1));
  ASSERT_TRUE(TryStrToDateTime("10:30", v, br)); // a time alone
  EXPECT_DOUBLE_EQ(v, EncodeTime(10, 30, 0, 0));
  // Text left over after a valid date and time makes the whole input invalid.
  EXPECT_FALSE(TryStrToDateTime("01/02/2008 10:30 junk", v, br));
  ASSERT_TRUE(TryStrToDateTime("12/29/1899 6:00", v, us));
  // The day is -1 and the time 0.25, and they combine to -1.25. Simply adding them would give
  // -0.75, a different day.
  EXPECT_DOUBLE_EQ(v, -1.25); // before 1899 the time still runs forward
  try {
    // In this format the second number is the month, and there is no month 13. The reader must not
    // swap day and month to make it fit.
    StrToDateTime("01/13/2008", br);
    FAIL() << "no exception";
  } catch (const EConvertError &e) {
    EXPECT_EQ(e.Message, "'01/13/2008' is not a valid date and time");
  }
}
