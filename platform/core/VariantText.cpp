// Text conversions of variants. They follow the US English defaults of the
// format settings (decimal point ".", dates "m/d/yyyy", times "h:nn:ss AMPM").
#include "platform/core/VariantText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace VariantText {

namespace {

constexpr char kDecimalSeparator = '.';

unsigned char Lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

std::string Trim(const std::string &text) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ')
    ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ')
    --e;
  return text.substr(b, e - b);
}

// Days since 30 December 1899 to a civil date (proleptic Gregorian).
void DecodeDate(int64_t serial, int &year, int &month, int &day) {
  int64_t z = serial - 25569 + 719468; // days since 0000-03-01
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

int64_t EncodeDate(int year, int month, int day) {
  int64_t y = year - (month <= 2);
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + 25569;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Reads an unsigned decimal number of at most max digits at text[pos].
bool ReadNumber(const std::string &text, size_t &pos, int &value, int maxDigits) {
  size_t start = pos;
  value = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' &&
         pos - start < size_t(maxDigits))
    value = value * 10 + (text[pos++] - '0');
  return pos > start;
}

void SkipBlanks(const std::string &text, size_t &pos) {
  while (pos < text.size() && text[pos] == ' ')
    ++pos;
}

bool ParseDate(const std::string &text, size_t &pos, double &value) {
  int m, d, y;
  if (!ReadNumber(text, pos, m, 2) || pos >= text.size() || text[pos] != '/')
    return false;
  ++pos;
  if (!ReadNumber(text, pos, d, 2))
    return false;
  size_t yearStart = 0;
  if (pos < text.size() && text[pos] == '/') {
    ++pos;
    yearStart = pos;
    if (!ReadNumber(text, pos, y, 4))
      return false;
    if (pos - yearStart <= 2)
      y += y < 50 ? 2000 : 1900; // two-digit years as the library's default window
  } else {
    return false;
  }
  if (m < 1 || m > 12 || y < 1 || y > 9999 || d < 1 || d > DaysInMonth(y, m))
    return false;
  value = static_cast<double>(EncodeDate(y, m, d));
  return true;
}

bool ParseTime(const std::string &text, size_t &pos, double &value) {
  int h, n, s = 0;
  if (!ReadNumber(text, pos, h, 2) || pos >= text.size() || text[pos] != ':')
    return false;
  ++pos;
  if (!ReadNumber(text, pos, n, 2))
    return false;
  if (pos < text.size() && text[pos] == ':') {
    ++pos;
    if (!ReadNumber(text, pos, s, 2))
      return false;
  }
  SkipBlanks(text, pos);
  auto suffix = [&](const char *word) {
    size_t len = std::strlen(word);
    if (text.size() - pos < len)
      return false;
    for (size_t i = 0; i < len; ++i)
      if (Lower(text[pos + i]) != Lower(word[i]))
        return false;
    pos += len;
    return true;
  };
  if (suffix("AM")) {
    if (h < 1 || h > 12)
      return false;
    h %= 12;
  } else if (suffix("PM")) {
    if (h < 1 || h > 12)
      return false;
    h = h % 12 + 12;
  }
  if (h > 23 || n > 59 || s > 59)
    return false;
  value = (h * 3600 + n * 60 + s) / 86400.0;
  return true;
}

} // namespace

bool SameText(const std::string &a, const std::string &b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i]))
      return false;
  return true;
}

bool TryTextToInt64(const std::string &raw, int64_t &value) {
  std::string text = Trim(raw);
  if (text.empty())
    return false;
  size_t pos = 0;
  bool negative = false;
  if (text[pos] == '+' || text[pos] == '-')
    negative = text[pos++] == '-';
  int base = 10;
  if (pos < text.size() && text[pos] == '$') {
    base = 16;
    ++pos;
  } else if (text.size() - pos > 2 && text[pos] == '0' && Lower(text[pos + 1]) == 'x') {
    base = 16;
    pos += 2;
  }
  if (pos >= text.size())
    return false;
  uint64_t magnitude;
  auto [end, ec] = std::from_chars(text.data() + pos, text.data() + text.size(), magnitude, base);
  if (ec != std::errc() || end != text.data() + text.size())
    return false;
  if (base == 16 && !negative) {
    value = static_cast<int64_t>(magnitude); // hex spells the bits
    return true;
  }
  if (negative ? magnitude > uint64_t(INT64_MAX) + 1 : magnitude > uint64_t(INT64_MAX))
    return false;
  value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

bool TryTextToFloat(const std::string &raw, double &value) {
  std::string text = Trim(raw);
  std::string plain;
  size_t pos = 0;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
    plain += text[pos++];
  bool digits = false, point = false;
  for (; pos < text.size(); ++pos) {
    char c = text[pos];
    if (c >= '0' && c <= '9') {
      digits = true;
      plain += c;
    } else if (c == kDecimalSeparator && !point) {
      point = true;
      plain += '.';
    } else {
      break;
    }
  }
  if (!digits)
    return false;
  if (pos < text.size() && Lower(text[pos]) == 'e') {
    plain += 'e';
    ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
      plain += text[pos++];
    size_t expStart = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
      plain += text[pos++];
    if (pos == expStart)
      return false;
  }
  if (pos != text.size())
    return false;
  const char *first = plain.data();
  if (*first == '+')
    ++first;
  auto [end, ec] = std::from_chars(first, plain.data() + plain.size(), value);
  return ec == std::errc() && end == plain.data() + plain.size() && std::isfinite(value);
}

bool TryTextToDateTime(const std::string &raw, TDateTime &value) {
  std::string text = Trim(raw);
  size_t pos = 0;
  double date = 0, time = 0;
  bool haveDate = ParseDate(text, pos, date);
  if (!haveDate)
    pos = 0;
  SkipBlanks(text, pos);
  bool haveTime = false;
  if (pos < text.size()) {
    haveTime = ParseTime(text, pos, time);
    if (!haveTime)
      return false;
  }
  if (!(haveDate || haveTime) || pos != text.size())
    return false;
  value = date < 0 ? date - time : date + time;
  return true;
}

std::string FloatToText(double value, int precision) {
  if (std::isnan(value))
    return "NAN";
  if (std::isinf(value))
    return value < 0 ? "-INF" : "INF";
  if (value == 0)
    return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", precision - 1, value);
  // buf: [-]d.ddddde[+-]xx
  std::string s(buf);
  bool negative = s[0] == '-';
  size_t epos = s.find('e');
  std::string digits;
  for (size_t i = negative ? 1 : 0; i < epos; ++i)
    if (s[i] != '.')
      digits += s[i];
  int exponent = std::atoi(s.c_str() + epos + 1) + 1; // value = 0.digits * 10^exponent
  while (digits.size() > 1 && digits.back() == '0')
    digits.pop_back();
  std::string out = negative ? "-" : "";
  if (exponent > precision || exponent < -3) {
    out += digits[0];
    if (digits.size() > 1) {
      out += kDecimalSeparator;
      out += digits.substr(1);
    }
    out += 'E';
    int e = exponent - 1;
    if (e < 0) {
      out += '-';
      e = -e;
    }
    out += std::to_string(e);
  } else if (exponent <= 0) {
    out += '0';
    out += kDecimalSeparator;
    out.append(static_cast<size_t>(-exponent), '0');
    out += digits;
  } else {
    if (digits.size() <= static_cast<size_t>(exponent)) {
      out += digits;
      out.append(exponent - digits.size(), '0');
    } else {
      out += digits.substr(0, exponent);
      out += kDecimalSeparator;
      out += digits.substr(exponent);
    }
  }
  return out;
}

std::string CurrencyToText(Currency value) {
  uint64_t magnitude = value.Scaled < 0 ? 0 - static_cast<uint64_t>(value.Scaled)
                                        : static_cast<uint64_t>(value.Scaled);
  std::string out = value.Scaled < 0 ? "-" : "";
  out += std::to_string(magnitude / 10000);
  unsigned frac = static_cast<unsigned>(magnitude % 10000);
  if (frac) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04u", frac);
    std::string f(buf);
    while (f.back() == '0')
      f.pop_back();
    out += kDecimalSeparator;
    out += f;
  }
  return out;
}

std::string DateTimeToText(TDateTime value) {
  double whole = std::trunc(value);
  double frac = std::fabs(value - whole);
  int64_t ms = static_cast<int64_t>(std::llround(frac * 86400000.0));
  if (ms >= 86400000)
    ms = 86399999;
  int y, m, d;
  DecodeDate(static_cast<int64_t>(whole), y, m, d);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d/%d/%04d", m, d, y);
  std::string out(buf);
  if (ms != 0) {
    int secs = static_cast<int>(ms / 1000);
    int h = secs / 3600, n = secs / 60 % 60, s = secs % 60;
    std::snprintf(buf, sizeof buf, " %d:%02d:%02d %s", h % 12 == 0 ? 12 : h % 12, n, s,
                  h < 12 ? "AM" : "PM");
    out += buf;
  }
  return out;
}

} // namespace VariantText
