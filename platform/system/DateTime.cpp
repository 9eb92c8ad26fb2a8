// Dates and times as the class library counts them.
#include "platform/system/DateTime.h"

#include <sys/time.h>

#include <cmath>
#include <ctime>

namespace {
constexpr int MonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                  {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};
// Far beyond the year 9999, where nothing decodes any more.
constexpr double Limit = 1.0e7;
} // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInAMonth(int year, int month) {
  if (month < 1 || month > 12)
    return 0;
  return MonthDays[IsLeapYear(year)][month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime &date) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInAMonth(year, month))
    return false;
  int days = day;
  for (int m = 1; m < month; ++m)
    days += DaysInAMonth(year, m);
  int y = year - 1;
  date = static_cast<double>(y * 365 + y / 4 - y / 100 + y / 400 + days - DateDelta);
  return true;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime &time) {
  if (hour < 0 || hour >= 24 || min < 0 || min >= 60 || sec < 0 || sec >= 60 || msec < 0 ||
      msec >= 1000)
    return false;
  time = (hour * 3600000.0 + min * 60000.0 + sec * 1000.0 + msec) / MSecsPerDay;
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime date;
  if (!TryEncodeDate(year, month, day, date))
    throw EConvertError("Invalid argument to date encode");
  return date;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  TDateTime time;
  if (!TryEncodeTime(hour, min, sec, msec, time))
    throw EConvertError("Invalid argument to time encode");
  return time;
}

TTimeStamp DateTimeToTimeStamp(TDateTime value) {
  if (!std::isfinite(value) || std::fabs(value) > Limit)
    return TTimeStamp{0, 0};
  // Rounded as a whole, so that a time just short of midnight becomes the next day.
  int64_t ms = static_cast<int64_t>(std::nearbyint(value * MSecsPerDay));
  TTimeStamp stamp;
  stamp.Date = static_cast<int32_t>(DateDelta + ms / MSecsPerDay);
  stamp.Time = static_cast<int32_t>((ms < 0 ? -ms : ms) % MSecsPerDay);
  return stamp;
}

void DecodeDate(TDateTime date, int &year, int &month, int &day) {
  constexpr int D1 = 365, D4 = D1 * 4 + 1, D100 = D4 * 25 - 1, D400 = D100 * 4 + 1;
  int t = DateTimeToTimeStamp(date).Date;
  if (t <= 0 || t > 3652059) { // 31 December 9999
    year = month = day = 0;
    return;
  }
  --t;
  int y = 1 + t / D400 * 400;
  t %= D400;
  int i = t / D100, d = t % D100;
  if (i == 4)
    --i, d += D100;
  y += i * 100;
  y += d / D4 * 4;
  d %= D4;
  i = d / D1, d %= D1;
  if (i == 4)
    --i, d += D1;
  y += i;
  int m = 1;
  while (d >= DaysInAMonth(y, m))
    d -= DaysInAMonth(y, m++);
  year = y;
  month = m;
  day = d + 1;
}

void DecodeTime(TDateTime time, int &hour, int &min, int &sec, int &msec) {
  int t = DateTimeToTimeStamp(time).Time;
  hour = t / 3600000;
  min = t / 60000 % 60;
  sec = t / 1000 % 60;
  msec = t % 1000;
}

int DayOfWeek(TDateTime date) {
  int t = DateTimeToTimeStamp(date).Date;
  return t <= 0 ? 0 : t % 7 + 1;
}

TDateTime Now() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  time_t seconds = tv.tv_sec;
  struct tm local;
  localtime_r(&seconds, &local);
  return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         EncodeTime(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
                    static_cast<int>(tv.tv_usec / 1000));
}

TDateTime Date() { return std::floor(Now()); }

TDateTime Time() {
  TDateTime now = Now();
  return now - std::floor(now);
}

int CurrentYear() {
  int y, m, d;
  DecodeDate(Now(), y, m, d);
  return y;
}
