// The choice of driver by protocol and the conversions that every driver
// shares: dates as day numbers, ISO date texts, declared types, amounts.
#include "platform/data/DbDriver.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/data/DbFirebird.h"
#include "platform/data/DbPostgres.h"
#include "platform/data/DbSqlite.h"
#include "platform/system/DateTime.h"
#include "platform/system/Strings.h"
#include "platform/system/Text1252.h"

namespace DbDriver {

namespace {

bool StartsWith(const std::string &s, const char *prefix) { return s.rfind(prefix, 0) == 0; }

} // namespace

// Case is ignored. The SQLite names must match whole while the other families match by prefix, so
// a bare "firebird" without its hyphen ends at the error, which shows the protocol as the caller
// spelled it.
std::unique_ptr<TDbConnectionDriver> Connect(const TDbConnectParams &params) {
  std::string p = LowerCase(params.Protocol);
  if (p == "sqlite" || p == "sqlite-3")
    return DbSqlite::Connect(params);
  if (StartsWith(p, "firebird-") || StartsWith(p, "interbase-"))
    return DbFirebird::Connect(params);
  if (StartsWith(p, "postgresql"))
    return DbPostgres::Connect(params);
  throw EDatabaseError("Unknown database protocol \"" + params.Protocol + "\"");
}

// The first line whose name matches wins. Spaces around the name are dropped but the value is
// returned as written, so " Charset = x" yields " x" for "charset".
std::string PropertyValue(const std::vector<std::string> &properties, const std::string &name,
                          const std::string &fallback) {
  std::string key = LowerCase(name);
  for (const std::string &line : properties) {
    size_t eq = line.find('=');
    if (eq == std::string::npos)
      continue;
    std::string n = line.substr(0, eq);
    while (!n.empty() && std::isspace(static_cast<unsigned char>(n.back())))
      n.pop_back();
    size_t b = 0;
    while (b < n.size() && std::isspace(static_cast<unsigned char>(n[b])))
      ++b;
    if (LowerCase(n.substr(b)) == key)
      return line.substr(eq + 1);
  }
  return fallback;
}

void RaiseDriverError(std::string text, const std::string &password) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  // An empty password would be found at every position and the loop would never end.
  if (!password.empty()) {
    size_t pos = 0;
    while ((pos = text.find(password, pos)) != std::string::npos) {
      text.replace(pos, password.size(), "****");
      // Going on after the mask keeps a password such as "*" from being found in its own
      // asterisks: "a*b" becomes "a****b" and the search resumes at "b".
      pos += 4;
    }
  }
  throw EDatabaseError(text);
}

// The leading :: picks the global function; without it this one would call itself.
double EncodeDate(int year, int month, int day) { return ::EncodeDate(year, month, day); }

double EncodeTime(int hour, int minute, int second, int msec) {
  return ::EncodeTime(hour, minute, second, msec);
}

// Counts days with 1 January of year 1 as day 0 and splits them into cycles. Day 693593 holds 4
// cycles of 400 years, 2 centuries, 24 groups of four years and 2 years, with 363 days left: 30
// December 1899. A date before year 1 comes out as 0, 0, 0.
void DecodeDate(double date, int &year, int &month, int &day) {
  // The whole days; before 30 December 1899 the time is a fraction below them.
  int64_t days = static_cast<int64_t>(std::trunc(date)) + DateDelta - 1;
  if (days < 0) {
    year = month = day = 0;
    return;
  }
  // Gregorian cycles of 400, 100, 4 and 1 years.
  int64_t y = 1;
  y += 400 * (days / 146097);
  days %= 146097;
  int64_t c = days / 36524;
  // Four centuries of 36524 days are one day short of the 146097-day cycle. Its last day, such as
  // 31 December 2000, divides to 4 but still belongs to the fourth century.
  if (c == 4)
    c = 3;
  y += 100 * c;
  days -= c * 36524;
  y += 4 * (days / 1461);
  days %= 1461;
  int64_t a = days / 365;
  // Likewise the last day of a leap year is day 1460 of its group, and 1460 / 365 gives 4 instead
  // of 3.
  if (a == 4)
    a = 3;
  y += a;
  days -= a * 365;
  year = static_cast<int>(y);
  month = 1;
  while (days >= DaysInAMonth(year, month)) {
    days -= DaysInAMonth(year, month);
    ++month;
  }
  day = static_cast<int>(days) + 1;
}

// The sign is dropped, so -1.25 reads as 06:00 just like 1.25.
void DecodeTime(double date, int &hour, int &minute, int &second, int &msec) {
  double frac = std::fabs(date - std::trunc(date));
  int64_t ms = static_cast<int64_t>(std::llround(frac * 86400000.0));
  // A fraction that rounds up to a full day is held at 23:59:59.999, because DecodeDate cuts the
  // same value to whole days and would not carry into the next one.
  if (ms >= 86400000)
    ms = 86399999;
  hour = static_cast<int>(ms / 3600000);
  minute = static_cast<int>(ms / 60000 % 60);
  second = static_cast<int>(ms / 1000 % 60);
  msec = static_cast<int>(ms % 1000);
}

namespace {

// Reads exactly n digits at s[pos]; advances pos.
bool ReadDigits(const std::string &s, size_t &pos, int n, int &out) {
  out = 0;
  for (int i = 0; i < n; ++i, ++pos) {
    if (pos >= s.size() || !std::isdigit(static_cast<unsigned char>(s[pos])))
      return false;
    out = out * 10 + (s[pos] - '0');
  }
  return true;
}

// "hh:mm", then optionally ":ss" and a fraction of a second after "." or ","
// (with bareFraction, also right after the seconds).
bool ReadTimeOfDay(const std::string &s, size_t &pos, double &out, bool bareFraction) {
  int h, mi, se = 0, ms = 0;
  if (!ReadDigits(s, pos, 2, h) || pos >= s.size() || s[pos++] != ':' || !ReadDigits(s, pos, 2, mi))
    return false;
  if (pos < s.size() && s[pos] == ':') {
    ++pos;
    if (!ReadDigits(s, pos, 2, se))
      return false;
    bool point = pos < s.size() && (s[pos] == '.' || s[pos] == ',');
    if (point)
      ++pos;
    if (point || bareFraction) {
      // The digit weights run 100, 10, 1, then 0: ".5" gives 500 and ".1239" gives 123, further
      // digits being consumed without effect.
      int scale = 100;
      while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) {
        ms += (s[pos] - '0') * scale;
        scale /= 10;
        ++pos;
      }
    }
  }
  try {
    out = EncodeTime(h, mi, se, ms);
  } catch (const EConvertError &) {
    return false;
  }
  return true;
}

} // namespace

bool ReadIsoDateTime(const std::string &s, size_t &pos, TFieldType type, bool packetForm,
                     double &out) {
  if (type == ftTime)
    return ReadTimeOfDay(s, pos, out, packetForm);
  int y, m, d;
  if (!ReadDigits(s, pos, 4, y))
    return false;
  // The first hyphen decides the form of the whole date: after it the second one is required, and
  // without it only the packet form goes on.
  bool dashes = pos < s.size() && s[pos] == '-';
  if (dashes)
    ++pos;
  else if (!packetForm)
    return false;
  if (!ReadDigits(s, pos, 2, m) || (dashes && (pos >= s.size() || s[pos++] != '-')) ||
      !ReadDigits(s, pos, 2, d))
    return false;
  try {
    out = EncodeDate(y, m, d);
  } catch (const EConvertError &) {
    return false;
  }
  if (pos < s.size() && (s[pos] == ' ' || s[pos] == 'T')) {
    ++pos;
    double t = 0;
    if (!ReadTimeOfDay(s, pos, t, packetForm))
      return false;
    // Before 30 December 1899 the value is negative and the time counts away from zero.
    out = out >= 0 ? out + t : out - t;
  }
  return true;
}

// The clock time is kept as it stands: "2008-02-01 10:00:00+02" gives 10:00 with no shift.
double ParseIsoDateTime(const std::string &text, TFieldType type) {
  size_t pos = 0;
  double result = 0;
  bool ok = ReadIsoDateTime(text, pos, type, false, result);
  // A zone or offset that a server appends is left aside.
  if (ok && pos < text.size() && text[pos] != '+' && text[pos] != '-' && text[pos] != 'Z')
    ok = false;
  if (!ok)
    throw EConvertError("'" + text + "' is not a valid date and time");
  return result;
}

std::string FormatIsoDateTime(double value, TFieldType type) {
  char buf[40];
  int y, m, d, h, mi, s, ms;
  DecodeDate(value, y, m, d);
  DecodeTime(value, h, mi, s, ms);
  if (type == ftDate)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  else if (type == ftTime)
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", h, mi, s, ms);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", y, m, d, h, mi, s, ms);
  return buf;
}

// The order of the tests matters: "BIGINT" and "SMALLINT" must be recognised before the search for
// "INT", which would make them ftInteger. An unknown name becomes an unbounded string, and the
// column's Name is left for the caller to set.
TDbColumn ColumnOfDeclaredType(const std::string &declared) {
  TDbColumn c;
  std::string t = UpperCase(declared);
  int a = 0, b = 0;
  size_t open = t.find('(');
  if (open != std::string::npos) {
    a = std::atoi(t.c_str() + open + 1);
    size_t comma = t.find(',', open);
    if (comma != std::string::npos)
      b = std::atoi(t.c_str() + comma + 1);
    t = t.substr(0, open);
  }
  // "TIME (3)" leaves a space when cut at the parenthesis, which would defeat the whole-name
  // comparisons below.
  while (!t.empty() && t.back() == ' ')
    t.pop_back();
  auto has = [&](const char *w) { return t.find(w) != std::string::npos; };
  if (t == "BIGINT" || t == "INT8" || t == "INT64" || t == "LARGEINT" || t == "UNSIGNED BIG INT")
    c.Type = ftLargeint;
  else if (t == "SMALLINT" || t == "INT2" || t == "TINYINT")
    c.Type = ftSmallint;
  else if (has("BOOL"))
    c.Type = ftBoolean;
  else if (has("INT"))
    c.Type = ftInteger;
  else if (has("CHAR") || has("VARYING")) {
    c.Type = ftString;
    c.Size = a;
    c.FixedChar = !has("VAR");
  } else if (has("TEXT") || has("CLOB") || has("MEMO"))
    c.Type = ftMemo;
  else if (has("BLOB") || has("BYTEA") || has("BINARY"))
    c.Type = ftBlob;
  else if (has("REAL") || has("FLOA") || has("DOUB"))
    c.Type = ftFloat;
  else if (has("MONEY") || has("CURRENCY"))
    c.Type = ftCurrency;
  else if (has("NUMERIC") || has("DECIMAL")) {
    // Up to four decimals fit the fixed-point amount exactly.
    c.Scale = b;
    c.Size = a;
    // "NUMERIC(15,2)" becomes ftBCD, while "NUMERIC(10,6)" and a bare "NUMERIC" become ftFloat.
    c.Type = (open != std::string::npos && b <= 4 && a <= 18) ? ftBCD : ftFloat;
  } else if (t == "DATE")
    c.Type = ftDate;
  else if (t == "TIME")
    c.Type = ftTime;
  else if (has("DATETIME") || has("TIMESTAMP"))
    c.Type = ftDateTime;
  else
    c.Type = ftString;
  return c;
}

void AssignFromUtf8(std::string &out, std::string_view utf8) {
  // The first byte outside ASCII settles the whole text: C3 A9 is valid UTF-8 and becomes the
  // single byte E9, while a lone E9 is not and is copied unchanged.
  for (char c : utf8)
    if (static_cast<unsigned char>(c) >= 0x80) {
      if (Text1252::IsValidUtf8(utf8))
        out = Text1252::FromUtf8(utf8);
      else
        out.assign(utf8.data(), utf8.size());
      return;
    }
  out.assign(utf8.data(), utf8.size());
}

std::string ScaledToText(int64_t scaled) {
  bool neg = scaled < 0;
  // Negating as unsigned also gives the lowest int64_t its magnitude, which the signed type cannot
  // hold.
  uint64_t u = neg ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
  std::string s = std::to_string(u / 10000);
  uint64_t frac = u % 10000;
  if (frac) {
    char buf[8];
    // The padding keeps leading zeros: 10050 gives ".0050" and ends as "1.005". Trimming stops in
    // time because frac is not zero.
    std::snprintf(buf, sizeof buf, ".%04u", static_cast<unsigned>(frac));
    std::string f = buf;
    while (f.back() == '0')
      f.pop_back();
    s += f;
  }
  return neg ? "-" + s : s;
}

bool TextToScaled(const std::string &text, int64_t &scaled) {
  size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ')
    ++pos;
  bool neg = false;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
    neg = text[pos++] == '-';
  uint64_t whole = 0;
  int digits = 0;
  while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
    if (whole > 922337203685477ULL)
      return false;
    whole = whole * 10 + static_cast<uint64_t>(text[pos++] - '0');
    ++digits;
  }
  uint64_t frac = 0;
  int fd = 0;
  bool roundUp = false;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
      if (fd < 4) {
        frac = frac * 10 + static_cast<uint64_t>(text[pos] - '0');
        ++fd;
      } else if (fd == 4) {
        // Only the fifth decimal rounds, away from zero since the sign is applied last: "-1.23456"
        // gives 12345 + 1, then -12346.
        roundUp = text[pos] >= '5';
        ++fd;
      }
      ++pos;
      ++digits;
    }
  }
  while (pos < text.size() && text[pos] == ' ')
    ++pos;
  // Refuses "", "-" and "." but takes ".5" and "5."; on failure scaled keeps its old value.
  if (digits == 0 || pos != text.size())
    return false;
  for (int i = std::min(fd, 4); i < 4; ++i)
    frac *= 10;
  uint64_t u = whole * 10000 + frac + (roundUp ? 1 : 0);
  if (u > static_cast<uint64_t>(INT64_MAX))
    return false;
  scaled = neg ? -static_cast<int64_t>(u) : static_cast<int64_t>(u);
  return true;
}

} // namespace DbDriver
