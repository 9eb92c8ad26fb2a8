// Dates and times as the class library counts them: a TDateTime is the number
// of days since 30 December 1899, the time of day being the fraction. Before
// that day the whole part counts back and the fraction still runs forward
// (-1.25 is 29 December 1899, 6:00).
#pragma once

#include <cstdint>

#include "platform/core/Exceptions.h"

using TDateTime = double;

constexpr int64_t MSecsPerDay = 86400000;
// Days from 1 January 0001 to 30 December 1899.
constexpr int32_t DateDelta = 693594;

bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);

// Raise EConvertError "Invalid argument to date encode" or "Invalid argument
// to time encode" for a date outside 1/1/1 to 31/12/9999 or a time outside
// 0:00:00.000 to 23:59:59.999.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime &date);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime &time);

// A value outside the years 1 to 9999 decodes to 0/0/0.
void DecodeDate(TDateTime date, int &year, int &month, int &day);
void DecodeTime(TDateTime time, int &hour, int &min, int &sec, int &msec);
// 1 for Sunday to 7 for Saturday.
int DayOfWeek(TDateTime date);

// The local clock.
TDateTime Now();
TDateTime Date();
TDateTime Time();
int CurrentYear();

// Milliseconds since midnight and days since 1 January 0001 (counting that
// day as 1), rounded to the millisecond.
struct TTimeStamp {
  int32_t Time;
  int32_t Date;
};
TTimeStamp DateTimeToTimeStamp(TDateTime value);
