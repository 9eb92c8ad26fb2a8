// Numbers and dates to text and back in the class library's picture languages.
#include "platform/system/Format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/system/Strings.h"

namespace {

// ---- decimal digits of a number

// value = 0.digits x 10^exponent; digits has no leading or trailing zeros and
// is empty for zero.
struct TDecimal {
  bool negative = false;
  int exponent = 0;
  std::string digits;
};

// Keeps the first keep digits, rounding half away from zero; a carry out of
// the first digit raises the exponent.
void RoundDigits(std::string &digits, int &exponent, long keep) {
  if (keep < 0) {
    digits.clear();
    return;
  }
  if (keep >= static_cast<long>(digits.size()))
    return;
  bool up = digits[keep] >= '5';
  digits.resize(keep);
  if (!up)
    return;
  long i = keep - 1;
  while (i >= 0 && digits[i] == '9')
    digits[i--] = '0';
  if (i >= 0) {
    ++digits[i];
  } else {
    digits.insert(digits.begin(), '1');
    ++exponent;
  }
}

// Rounds to precision significant digits, and that to at most decimals
// digits after the point, halves away from zero. Rounding to the significant
// digits first makes the decimals follow the number as it is shown (2.675
// gives 2.68, not the 2.67 of its binary neighbour). The 18 digits that the
// conversion starts from are the most a double holds meaningfully.
TDecimal ToDecimal(double value, int precision, int decimals) {
  TDecimal d;
  d.negative = std::signbit(value);
  if (value == 0 || !std::isfinite(value))
    return d;
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.17e", std::fabs(value));
  std::string text = buffer;
  size_t e = text.find('e');
  std::string digits = text.substr(0, 1) + text.substr(2, e - 2);
  d.exponent = std::atoi(text.c_str() + e + 1) + 1;
  RoundDigits(digits, d.exponent, precision);
  RoundDigits(digits, d.exponent, static_cast<long>(d.exponent) + decimals);
  while (!digits.empty() && digits.back() == '0')
    digits.pop_back();
  if (digits.empty())
    d.exponent = 0;
  d.digits = digits;
  return d;
}

std::string Pad(long number, int width) {
  std::string s = std::to_string(number);
  if (static_cast<int>(s.size()) < width)
    s.insert(0, width - s.size(), '0');
  return s;
}

std::string Special(double value) {
  if (std::isnan(value))
    return "NAN";
  return value < 0 ? "-INF" : "INF";
}

// Integer digits of d ("" below one) and its fraction digits.
std::string IntegerDigits(const TDecimal &d) {
  if (d.exponent <= 0)
    return std::string();
  std::string s = d.digits.substr(0, std::min<size_t>(d.digits.size(), d.exponent));
  s.append(d.exponent - s.size(), '0');
  return s;
}

std::string FractionDigits(const TDecimal &d) {
  if (d.exponent >= static_cast<int>(d.digits.size()))
    return std::string();
  if (d.exponent >= 0)
    return d.digits.substr(d.exponent);
  return std::string(-d.exponent, '0') + d.digits;
}

std::string Group(const std::string &digits, char separator) {
  if (separator == '\0')
    return digits;
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0)
      out += separator;
    out += digits[i];
  }
  return out;
}

std::string Exponent(int exponent, int minDigits, bool plus) {
  std::string s = exponent < 0 ? "-" : (plus ? "+" : "");
  return s + Pad(std::abs(exponent), minDigits);
}

std::string FormatGeneral(const TDecimal &d, int precision, int expDigits,
                          const TFormatSettings &fs) {
  if (d.digits.empty())
    return "0";
  std::string out = d.negative ? "-" : "";
  if (d.exponent > precision || d.exponent < -3) {
    out += d.digits[0];
    if (d.digits.size() > 1)
      out += fs.DecimalSeparator + d.digits.substr(1);
    return out + "E" + Exponent(d.exponent - 1, expDigits, false);
  }
  std::string whole = IntegerDigits(d), fraction = FractionDigits(d);
  out += whole.empty() ? "0" : whole;
  if (!fraction.empty())
    out += fs.DecimalSeparator + fraction;
  return out;
}

std::string Currency(const std::string &number, bool negative, const TFormatSettings &fs) {
  const std::string &c = fs.CurrencyString;
  if (!negative) {
    switch (fs.CurrencyFormat) {
    case 1: return number + c;
    case 2: return c + " " + number;
    case 3: return number + " " + c;
    default: return c + number;
    }
  }
  switch (fs.NegCurrFormat) {
  case 1: return "-" + c + number;
  case 2: return c + "-" + number;
  case 3: return c + number + "-";
  case 4: return "(" + number + c + ")";
  case 5: return "-" + number + c;
  case 6: return number + "-" + c;
  case 7: return number + c + "-";
  case 8: return "-" + number + " " + c;
  case 9: return "-" + c + " " + number;
  case 10: return number + " " + c + "-";
  case 11: return c + " " + number + "-";
  case 12: return c + " -" + number;
  case 13: return number + "- " + c;
  case 14: return "(" + c + " " + number + ")";
  case 15: return "(" + number + " " + c + ")";
  default: return "(" + c + number + ")";
  }
}

// ---- FormatFloat pictures

// Splits at ";" outside quotes; at most three sections.
std::vector<std::string> Sections(std::string_view picture) {
  std::vector<std::string> sections(1);
  char quote = 0;
  for (char c : picture) {
    if (quote) {
      if (c == quote)
        quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      if (sections.size() == 3)
        break;
      sections.emplace_back();
      continue;
    }
    sections.back() += c;
  }
  return sections;
}

struct TPicture {
  int intPlaces = 0;  // placeholders before the point
  int intZeros = 0;   // of which from the first "0" on
  int fracPlaces = 0; // placeholders after the point
  int fracZeros = 0;  // up to the last "0" after the point
  bool thousands = false;
  bool scientific = false;
};

TPicture Analyse(const std::string &section) {
  TPicture p;
  bool point = false, sawIntZero = false;
  char quote = 0;
  for (size_t i = 0; i < section.size(); ++i) {
    char c = section[i];
    if (quote) {
      if (c == quote)
        quote = 0;
      continue;
    }
    switch (c) {
    case '"':
    case '\'': quote = c; break;
    case '.': point = true; break;
    case ',': p.thousands = true; break;
    case '0':
    case '#':
      if (point) {
        ++p.fracPlaces;
        if (c == '0')
          p.fracZeros = p.fracPlaces;
      } else {
        ++p.intPlaces;
        sawIntZero = sawIntZero || c == '0';
        if (sawIntZero)
          ++p.intZeros;
      }
      break;
    case 'E':
    case 'e':
      if (i + 1 < section.size() && (section[i + 1] == '+' || section[i + 1] == '-')) {
        p.scientific = true;
        // The exponent's zeros are not digit places of the number.
        i += 2;
        while (i < section.size() && section[i] == '0')
          ++i;
        --i;
      }
      break;
    default: break;
    }
  }
  return p;
}

std::string ApplySection(const std::string &section, const TPicture &p, const TDecimal &d,
                         bool minus, const TFormatSettings &fs) {
  std::string whole, fraction;
  int exponent = 0;
  if (p.scientific) {
    whole = d.digits.substr(0, std::min<size_t>(d.digits.size(), p.intPlaces));
    whole.append(p.intPlaces - whole.size(), '0');
    if (static_cast<int>(d.digits.size()) > p.intPlaces)
      fraction = d.digits.substr(p.intPlaces);
    exponent = d.digits.empty() ? 0 : d.exponent - p.intPlaces;
    // Leading zeros of the mantissa stand only where "0" asks for them.
    size_t lead = 0;
    while (lead < whole.size() && whole[lead] == '0' &&
           static_cast<int>(whole.size() - lead) > p.intZeros)
      ++lead;
    whole.erase(0, lead);
  } else {
    whole = IntegerDigits(d);
    fraction = FractionDigits(d);
    if (static_cast<int>(whole.size()) < p.intZeros)
      whole.insert(0, p.intZeros - whole.size(), '0');
  }
  if (static_cast<int>(fraction.size()) < p.fracZeros)
    fraction.append(p.fracZeros - fraction.size(), '0');
  bool group = p.thousands && !p.scientific && fs.ThousandSeparator != '\0';

  std::string out = minus ? "-" : "";
  int intSeen = 0, fracSeen = 0;
  bool point = false;
  // The integer digits fill the integer places from the right; the first
  // place takes all that the places cannot hold.
  const long length = static_cast<long>(whole.size());
  long next = 0; // next digit of whole to go out
  auto emitUpTo = [&](long last) {
    for (; next <= last && next < length; ++next) {
      out += whole[next];
      long left = length - 1 - next;
      if (group && left > 0 && left % 3 == 0)
        out += fs.ThousandSeparator;
    }
  };
  auto emitWhole = [&]() { emitUpTo(length - 1); };
  char quote = 0;
  for (size_t i = 0; i < section.size(); ++i) {
    char c = section[i];
    if (quote) {
      if (c == quote)
        quote = 0;
      else
        out += c;
      continue;
    }
    switch (c) {
    case '"':
    case '\'': quote = c; break;
    case ',': break;
    case '0':
    case '#':
      if (!point) {
        ++intSeen;
        emitUpTo(intSeen - 1 + (length - p.intPlaces));
      } else {
        if (fracSeen < static_cast<int>(fraction.size()))
          out += fraction[fracSeen];
        ++fracSeen;
      }
      break;
    case '.':
      if (!point) {
        point = true;
        emitWhole();
        if (!fraction.empty() && p.fracPlaces > 0)
          out += fs.DecimalSeparator;
      } else {
        out += c;
      }
      break;
    case 'E':
    case 'e':
      if (p.scientific && i + 1 < section.size() &&
          (section[i + 1] == '+' || section[i + 1] == '-')) {
        emitWhole();
        bool plus = section[i + 1] == '+';
        i += 2;
        int zeros = 0;
        while (i < section.size() && section[i] == '0')
          ++zeros, ++i;
        --i;
        out += c;
        out += Exponent(exponent, std::min(zeros, 4), plus);
        break;
      }
      out += c;
      break;
    default: out += c; break;
    }
  }
  return out;
}

// Fraction digits that the scientific form keeps: all the places allow.
TDecimal Round(double value, const TPicture &p) {
  if (p.scientific)
    return ToDecimal(value, std::max(1, std::min(18, p.intPlaces + p.fracPlaces)), 9999);
  return ToDecimal(value, 15, p.fracPlaces);
}

// ---- reading numbers

bool ReadFloat(std::string_view s, char decimal, double &value) {
  size_t i = 0, n = s.size();
  while (i < n && s[i] == ' ')
    ++i;
  while (n > i && s[n - 1] == ' ')
    --n;
  std::string text;
  if (i < n && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-')
      text += '-';
    ++i;
  }
  int mantissa = 0;
  while (i < n && s[i] >= '0' && s[i] <= '9')
    text += s[i++], ++mantissa;
  if (i < n && s[i] == decimal) {
    text += '.';
    ++i;
    while (i < n && s[i] >= '0' && s[i] <= '9')
      text += s[i++], ++mantissa;
  }
  if (mantissa == 0)
    return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    text += 'e';
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-'))
      text += s[i++];
    int expDigits = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9')
      text += s[i++], ++expDigits;
    if (expDigits == 0)
      return false;
  }
  if (i != n)
    return false;
  double v = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), v);
  if (result.ec == std::errc::result_out_of_range) {
    // Too small to hold is zero; too large is no number.
    size_t e = text.find('e');
    if (e == std::string::npos || text[e + 1] != '-')
      return false;
    v = text[0] == '-' ? -0.0 : 0.0;
  } else if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
    return false;
  }
  if (!std::isfinite(v))
    return false;
  value = v;
  return true;
}

// ---- dates to text

struct TDateParts {
  TDateTime value;
  int year = 0, month = 0, day = 0, hour = 0, min = 0, sec = 0, msec = 0;
};

bool StartsWithText(std::string_view s, size_t pos, std::string_view what) {
  return s.size() - pos >= what.size() && AnsiSameText(s.substr(pos, what.size()), what);
}

// Whether an AM/PM marker follows from `from` before the next hour: it makes the clock 12-hour.
bool MarkerFollows(std::string_view f, size_t from) {
  bool quoted = false;
  for (size_t p = from; p < f.size(); ++p) {
    char c = f[p];
    if (c == '\'' || c == '"') {
      quoted = !quoted;
    } else if (!quoted && (c == 'A' || c == 'a')) {
      return StartsWithText(f, p, "AM/PM") || StartsWithText(f, p, "A/P") ||
             StartsWithText(f, p, "AMPM");
    } else if (!quoted && (c == 'H' || c == 'h')) {
      return false;
    }
  }
  return false;
}

// The specifier that starts with "A" at `p`: a half-day marker or a day name. Returns where the
// picture goes on.
size_t AppendMarker(std::string &out, std::string_view f, size_t p, const TDateParts &v,
                    const TFormatSettings &fs, bool &use12) {
  int dow = DayOfWeek(v.value);
  if (StartsWithText(f, p, "AM/PM")) {
    // The marker keeps the letter case the picture gives it.
    out += f.substr(v.hour >= 12 ? p + 3 : p, 2);
    use12 = true;
    return p + 5;
  }
  if (StartsWithText(f, p, "A/P")) {
    out += f.substr(v.hour >= 12 ? p + 2 : p, 1);
    use12 = true;
    return p + 3;
  }
  if (StartsWithText(f, p, "AMPM")) {
    out += v.hour < 12 ? fs.TimeAMString : fs.TimePMString;
    use12 = true;
    return p + 4;
  }
  if (StartsWithText(f, p, "AAAA")) {
    if (dow >= 1)
      out += fs.LongDayNames[dow - 1];
    return p + 4;
  }
  if (StartsWithText(f, p, "AAA")) {
    if (dow >= 1)
      out += fs.ShortDayNames[dow - 1];
    return p + 3;
  }
  out += f[p];
  return p + 1;
}

// Quoted text from `from` up to the closing `quote`, copied as it stands. Returns where the
// picture goes on.
size_t AppendQuoted(std::string &out, std::string_view f, size_t from, char quote) {
  size_t end = f.find(quote, from);
  if (end == std::string_view::npos)
    end = f.size();
  out += f.substr(from, end - from);
  return end < f.size() ? end + 1 : end;
}

void AppendDateTime(std::string &out, std::string_view f, const TDateParts &v,
                    const TFormatSettings &fs, int level) {
  if (level >= 2)
    return; // a format naming itself ends here
  char last = ' ';
  bool use12 = false;
  size_t i = 0;
  auto count = [&](char starter) {
    size_t start = i;
    while (i < f.size() && f[i] == starter)
      ++i;
    return static_cast<int>(i - start) + 1;
  };
  while (i < f.size()) {
    char starter = f[i++];
    char token = starter >= 'a' && starter <= 'z' ? starter - 32 : starter;
    if (token >= 'A' && token <= 'Z') {
      if (token == 'M' && last == 'H')
        token = 'N';
      last = token;
    }
    switch (token) {
    case 'Y': {
      int n = count(starter);
      out += n <= 2 ? Pad(v.year % 100, 2) : Pad(v.year, 4);
      break;
    }
    case 'M': {
      int n = count(starter);
      if (n <= 2)
        out += Pad(v.month, n);
      else if (v.month >= 1)
        out += n == 3 ? fs.ShortMonthNames[v.month - 1] : fs.LongMonthNames[v.month - 1];
      break;
    }
    case 'D': {
      int n = count(starter);
      int dow = DayOfWeek(v.value);
      if (n <= 2)
        out += Pad(v.day, n);
      else if (n == 3 && dow >= 1)
        out += fs.ShortDayNames[dow - 1];
      else if (n == 4 && dow >= 1)
        out += fs.LongDayNames[dow - 1];
      else if (n == 5)
        AppendDateTime(out, fs.ShortDateFormat, v, fs, level + 1);
      else if (n >= 6)
        AppendDateTime(out, fs.LongDateFormat, v, fs, level + 1);
      break;
    }
    case 'H': {
      int n = std::min(count(starter), 2);
      if (MarkerFollows(f, i))
        use12 = true;
      int h = v.hour;
      if (use12)
        h = h == 0 ? 12 : (h > 12 ? h - 12 : h);
      out += Pad(h, n);
      break;
    }
    case 'N': out += Pad(v.min, std::min(count(starter), 2)); break;
    case 'S': out += Pad(v.sec, std::min(count(starter), 2)); break;
    case 'Z': out += Pad(v.msec, std::min(count(starter), 3)); break;
    case 'T':
      AppendDateTime(out, count(starter) == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, v, fs,
                     level + 1);
      break;
    case 'A': i = AppendMarker(out, f, i - 1, v, fs, use12); break;
    case 'C':
      count(starter);
      AppendDateTime(out, fs.ShortDateFormat, v, fs, level + 1);
      if (v.hour != 0 || v.min != 0 || v.sec != 0) {
        out += ' ';
        AppendDateTime(out, fs.LongTimeFormat, v, fs, level + 1);
      }
      break;
    case '/':
      if (fs.DateSeparator != '\0')
        out += fs.DateSeparator;
      break;
    case ':':
      if (fs.TimeSeparator != '\0')
        out += fs.TimeSeparator;
      break;
    case '\'':
    case '"': i = AppendQuoted(out, f, i, starter); break;
    default: out += starter; break;
    }
  }
}

// ---- text to dates

struct TScanner {
  std::string_view s;
  size_t pos = 0;
  void Blanks() {
    while (pos < s.size() && s[pos] == ' ')
      ++pos;
  }
  bool Number(int &value, int &length) {
    Blanks();
    size_t start = pos;
    int n = 0;
    // Four digits at most: a longer run leaves digits that nothing reads.
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9' && n < 1000)
      n = n * 10 + (s[pos++] - '0');
    if (pos == start)
      return false;
    length = static_cast<int>(pos - start);
    value = n;
    return true;
  }
  bool Char(char c) {
    Blanks();
    if (pos < s.size() && s[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }
  bool Text(std::string_view what) {
    if (what.empty())
      return false;
    Blanks();
    if (StartsWithText(s, pos, what)) {
      pos += what.size();
      return true;
    }
    return false;
  }
  bool AtEnd() const { return pos >= s.size(); }
};

enum TDateOrder { doMDY, doDMY, doYMD };

TDateOrder DateOrder(std::string_view format) {
  for (char c : format) {
    switch (c & 0xDF) {
    case 'E':
    case 'Y': return doYMD;
    case 'M': return doMDY;
    case 'D': return doDMY;
    default: break;
    }
  }
  return doMDY;
}

bool ScanDate(TScanner &sc, TDateTime &date, const TFormatSettings &fs) {
  int n1, n2, n3, l1, l2, l3;
  if (!sc.Number(n1, l1) || !sc.Char(fs.DateSeparator) || !sc.Number(n2, l2))
    return false;
  TDateOrder order = DateOrder(fs.ShortDateFormat);
  int y, m, d;
  if (sc.Char(fs.DateSeparator)) {
    if (!sc.Number(n3, l3))
      return false;
    int yearLength;
    switch (order) {
    case doDMY: y = n3, yearLength = l3, m = n2, d = n1; break;
    case doYMD: y = n1, yearLength = l1, m = n2, d = n3; break;
    default: y = n3, yearLength = l3, m = n1, d = n2; break;
    }
    if (yearLength <= 2) {
      int base = CurrentYear() - fs.TwoDigitYearCenturyWindow;
      y += base / 100 * 100;
      if (fs.TwoDigitYearCenturyWindow > 0 && y < base)
        y += 100;
    }
  } else {
    y = CurrentYear();
    if (order == doDMY)
      d = n1, m = n2;
    else
      m = n1, d = n2;
  }
  sc.Char(fs.DateSeparator);
  sc.Blanks();
  return TryEncodeDate(y, m, d, date);
}

bool ScanTime(TScanner &sc, TDateTime &time, const TFormatSettings &fs) {
  int base = -1;
  auto marker = [&]() {
    if (sc.Text(fs.TimeAMString) || sc.Text("AM"))
      base = 0;
    else if (sc.Text(fs.TimePMString) || sc.Text("PM"))
      base = 12;
  };
  marker();
  if (base >= 0)
    sc.Blanks();
  int hour, min = 0, sec = 0, msec = 0, length;
  if (!sc.Number(hour, length))
    return false;
  if (sc.Char(fs.TimeSeparator)) {
    if (!sc.Number(min, length))
      return false;
    if (sc.Char(fs.TimeSeparator)) {
      if (!sc.Number(sec, length))
        return false;
      if (sc.Char(fs.DecimalSeparator) && !sc.Number(msec, length))
        return false;
    }
  }
  if (base < 0)
    marker();
  if (base >= 0) {
    if (hour == 0 || hour > 12)
      return false;
    if (hour == 12)
      hour = 0;
    hour += base;
  }
  sc.Blanks();
  return TryEncodeTime(hour, min, sec, msec, time);
}

TDateParts Parts(TDateTime value) {
  TDateParts p;
  p.value = value;
  DecodeDate(value, p.year, p.month, p.day);
  DecodeTime(value, p.hour, p.min, p.sec, p.msec);
  return p;
}

} // namespace

// ---- numbers

std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                        const TFormatSettings &fs) {
  if (!std::isfinite(value))
    return Special(value);
  precision = std::clamp(precision, 1, 18);
  switch (format) {
  case ffGeneral:
    return FormatGeneral(ToDecimal(value, precision, 9999), precision, std::clamp(digits, 0, 4),
                         fs);
  case ffExponent: {
    TDecimal d = ToDecimal(value, precision, 9999);
    std::string mantissa = d.digits;
    mantissa.resize(precision, '0');
    std::string out = d.negative && !d.digits.empty() ? "-" : "";
    out += mantissa[0];
    if (precision > 1)
      out += fs.DecimalSeparator + mantissa.substr(1);
    return out + "E" +
           Exponent(d.digits.empty() ? 0 : d.exponent - 1, std::clamp(digits, 0, 4), true);
  }
  default: {
    digits = std::clamp(digits, 0, 18);
    TDecimal d = ToDecimal(value, precision, digits);
    if (d.exponent > precision)
      return FormatGeneral(d, precision, 0, fs);
    std::string whole = IntegerDigits(d);
    if (whole.empty())
      whole = "0";
    if (format != ffFixed)
      whole = Group(whole, fs.ThousandSeparator);
    std::string number = whole;
    if (digits > 0) {
      std::string fraction = FractionDigits(d);
      fraction.resize(digits, '0');
      number += fs.DecimalSeparator + fraction;
    }
    bool negative = d.negative && !d.digits.empty();
    if (format == ffCurrency)
      return Currency(number, negative, fs);
    return negative ? "-" + number : number;
  }
  }
}

std::string FloatToStr(double value, const TFormatSettings &fs) {
  return FloatToStrF(value, ffGeneral, 15, 0, fs);
}

std::string FormatFloat(std::string_view picture, double value, const TFormatSettings &fs) {
  if (picture.empty())
    return FloatToStr(value, fs);
  if (!std::isfinite(value))
    return Special(value);
  std::vector<std::string> sections = Sections(picture);
  auto has = [&](size_t i) { return i < sections.size() && !sections[i].empty(); };
  size_t chosen = 0;
  if (value < 0 && has(1))
    chosen = 1;
  else if (value == 0 && has(2))
    chosen = 2;
  TPicture p = Analyse(sections[chosen]);
  if (!p.scientific && std::fabs(value) >= 1e18)
    return FloatToStr(value, fs);
  TDecimal d = Round(value, p);
  if (d.digits.empty() && chosen != 2 && has(2)) {
    chosen = 2;
    p = Analyse(sections[chosen]);
    d = Round(0.0, p);
  }
  // The negative section carries its own sign; a zero result carries none.
  bool minus = value < 0 && chosen == 0 && !d.digits.empty();
  return ApplySection(sections[chosen], p, d, minus, fs);
}

bool TryStrToFloat(std::string_view s, double &value, const TFormatSettings &fs) {
  return ReadFloat(s, fs.DecimalSeparator, value);
}

double StrToFloat(std::string_view s, const TFormatSettings &fs) {
  double v;
  if (!ReadFloat(s, fs.DecimalSeparator, v))
    throw EConvertError("'" + std::string(s) + "' is not a valid floating point value");
  return v;
}

double StrToFloatDef(std::string_view s, double def, const TFormatSettings &fs) {
  double v;
  return ReadFloat(s, fs.DecimalSeparator, v) ? v : def;
}

// ---- dates

std::string FormatDateTime(std::string_view picture, TDateTime value, const TFormatSettings &fs) {
  std::string out;
  AppendDateTime(out, picture.empty() ? std::string_view("C") : picture, Parts(value), fs, 0);
  return out;
}

std::string DateToStr(TDateTime value, const TFormatSettings &fs) {
  return FormatDateTime("ddddd", value, fs);
}

std::string TimeToStr(TDateTime value, const TFormatSettings &fs) {
  return FormatDateTime("tt", value, fs);
}

std::string DateTimeToStr(TDateTime value, const TFormatSettings &fs) {
  return FormatDateTime("", value, fs);
}

namespace {
// The whole of S read by one scanner; VALUE is left alone when it does not fit.
bool ScanWhole(std::string_view s, TDateTime &value, const TFormatSettings &fs,
               bool (*scan)(TScanner &, TDateTime &, const TFormatSettings &)) {
  TScanner sc{s};
  TDateTime read;
  if (!scan(sc, read, fs) || !sc.AtEnd())
    return false;
  value = read;
  return true;
}
} // namespace

bool TryStrToDate(std::string_view s, TDateTime &value, const TFormatSettings &fs) {
  return ScanWhole(s, value, fs, ScanDate);
}

bool TryStrToTime(std::string_view s, TDateTime &value, const TFormatSettings &fs) {
  return ScanWhole(s, value, fs, ScanTime);
}

bool TryStrToDateTime(std::string_view s, TDateTime &value, const TFormatSettings &fs) {
  TScanner sc{s};
  TDateTime date, time = 0;
  if (ScanDate(sc, date, fs) && (sc.AtEnd() || (ScanTime(sc, time, fs) && sc.AtEnd()))) {
    value = date >= 0 ? date + time : date - time;
    return true;
  }
  return TryStrToTime(s, value, fs);
}

TDateTime StrToDate(std::string_view s, const TFormatSettings &fs) {
  TDateTime v;
  if (!TryStrToDate(s, v, fs))
    throw EConvertError("'" + std::string(s) + "' is not a valid date");
  return v;
}

TDateTime StrToTime(std::string_view s, const TFormatSettings &fs) {
  TDateTime v;
  if (!TryStrToTime(s, v, fs))
    throw EConvertError("'" + std::string(s) + "' is not a valid time");
  return v;
}

TDateTime StrToDateTime(std::string_view s, const TFormatSettings &fs) {
  TDateTime v;
  if (!TryStrToDateTime(s, v, fs))
    throw EConvertError("'" + std::string(s) + "' is not a valid date and time");
  return v;
}
