// The spreadsheet writer component: its published options and page setup,
// the workbook model with its sheets, rows and columns, and the recognition
// of numbers and dates in the texts of cells.
#include "writers/RLXLSFilter.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pagemodel/RLConsts.h"
#include "platform/streaming/FormData.h"
#include "platform/system/DateTime.h"
#include "platform/system/FormatSettings.h"
#include "platform/system/Strings.h"

namespace {

// A CRLF pair becomes one space, because its '\r' is dropped and its '\n' replaced, so "1\r\n2"
// gives "1 2". A '\r' that stands alone is kept.
std::string NoLineBreaks(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
      continue;
    out.push_back(text[i] == '\n' ? ' ' : text[i]);
  }
  return out;
}

// An empty text counts as not all digits. Callers rely on this to turn down an exponent without
// digits, as in "1e", and a date with an empty part, as in "1//2020".
bool AllDigits(std::string_view s) {
  if (s.empty())
    return false;
  for (char c : s)
    if (c < '0' || c > '9')
      return false;
  return true;
}

// Thousands separators only where they group digits: one to three digits
// before the first, exactly three after each, none after the decimal point.
bool SeparatorsGroupDigits(std::string_view s, char thousands, char decimal) {
  size_t first = s.find(thousands);
  if (first == std::string_view::npos)
    return true;
  size_t dec = s.find(decimal);
  size_t run = 0;
  // Counts the digits backwards from the first separator and stops at a sign or parenthesis, so
  // "-1,234" has a run of 1 and passes while "1234,567" has 4 and fails.
  while (run < first && s[first - 1 - run] >= '0' && s[first - 1 - run] <= '9')
    ++run;
  if (run < 1 || run > 3)
    return false;
  size_t at = first;
  while (at < s.size() && s[at] == thousands) {
    if (dec != std::string_view::npos && at > dec)
      return false;
    // substr returns fewer than three characters near the end of the text, and AllDigits alone
    // would accept those, so the length is tested too: "12,34" fails here.
    if (!AllDigits(s.substr(at + 1, 3)) || s.size() < at + 4)
      return false;
    // Steps over the separator and its three digits. In "1,234,567" the position goes 1, 5, 9; a
    // digit standing right after a group, as in "1,2345", makes the group too long.
    at += 4;
    if (at < s.size() && s[at] >= '0' && s[at] <= '9')
      return false;
  }
  // The loop ends at the first character that does not continue the grouping, so a separator
  // further on, as in "1,234.5,678", has to be looked for separately.
  return s.find(thousands, at) == std::string_view::npos;
}

// An optional sign, digits, an optional fraction and an optional exponent,
// the whole text; counts the significant digits of the mantissa.
bool WholeNumber(std::string_view s, int &significant) {
  // Expects '.' as the decimal point and no thousands separators, so the caller must have
  // converted the text first. "5." and ".5" pass, a lone "." does not.
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-'))
    ++i;
  size_t digits = 0;
  significant = 0;
  bool nonZero = false;
  auto digit = [&](char c) {
    ++digits;
    // Leading zeros are not significant but zeros after the first other digit are: "0.050" counts
    // 2 and "100" counts 3.
    nonZero = nonZero || c != '0';
    if (nonZero)
      ++significant;
  };
  while (i < s.size() && s[i] >= '0' && s[i] <= '9')
    digit(s[i++]);
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
      digit(s[i++]);
  }
  if (digits == 0)
    return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
      ++i;
    if (!AllDigits(s.substr(i)))
      return false;
    return true;
  }
  return i == s.size();
}

int DaysInMonth(int year, int month) {
  // The month must be 1 to 12, as it indexes the table without a check; ReadDate tests it before
  // calling.
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

// Day, month and year of a date text, or false.
bool ReadDate(const std::string &text, int currentYear, int &day, int &month, int &year,
              std::string &normalised) {
  // A line break inside the text becomes a space, which then fails the digit test of its part,
  // while breaks at the ends are trimmed away.
  std::string s = Trim(NoLineBreaks(text));
  size_t a = s.find('/');
  if (a == std::string::npos)
    return false;
  size_t b = s.find('/', a + 1);
  if (b == std::string::npos || s.find('/', b + 1) != std::string::npos)
    return false;
  std::string d = s.substr(0, a), m = s.substr(a + 1, b - a - 1), y = s.substr(b + 1);
  // The length limits also keep the day and month small enough for atoi. The year's length is
  // tested further down, before a long one is converted.
  if (d.size() > 2 || m.size() > 2 || !AllDigits(d) || !AllDigits(m) || !AllDigits(y))
    return false;
  day = std::atoi(d.c_str());
  month = std::atoi(m.c_str());
  if (day < 1 || day > 31 || month < 1 || month > 12)
    return false;
  // One or two digits are placed in the hundred years that begin 80 years before currentYear. For
  // 2024, dd is 1944 and e is 44: 30 is below 44 and becomes 30 + 2044 - 44 = 2030, while 50
  // becomes 50 + 1944 - 44 = 1950.
  if (y.size() <= 2) {
    int yy = std::atoi(y.c_str());
    int c = currentYear, dd = c - 80, e = dd % 100;
    year = yy < e ? yy + (c + 20) - ((c + 20) % 100) : yy + dd - e;
  } else {
    if (y.size() != 4)
      return false;
    year = std::atoi(y.c_str());
    if (year <= 1000 || year >= 3000)
      return false;
  }
  // Can only be tested once the full year is known, since 29 February depends on it.
  if (day > DaysInMonth(year, month))
    return false;
  // Days before March 1900 have no true serial in the 1900 date system.
  if (year < 1900 || (year == 1900 && month < 3))
    return false;
  // Keeps the digits as they were written, so a two-digit year stays two digits and needs the same
  // currentYear when the text is read again. The normalised text is set only on success, whereas
  // day, month and year may already have been changed when false is returned.
  normalised = d + "/" + m + "/" + y;
  return true;
}

long DaysFromCivil(int y, int m, int d) {
  // Counts days from 1 January 1970, with years taken to begin in March so that the leap day comes
  // last. January and February therefore belong to the year before: for 1 January 1970, y is 1969,
  // doy is 306 and the result is 0.
  y -= m <= 2;
  long era = (y >= 0 ? y : y - 399) / 400;
  long yoe = y - era * 400;
  long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

} // namespace

namespace RLXLSFilter {

std::string_view TrimmedView(std::string_view s) {
  // The cast matters where char is signed: bytes above 127 would be negative there and would be
  // trimmed as if they were control characters. The result points into the caller's text and must
  // not outlive it.
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
    s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
    s.remove_suffix(1);
  return s;
}

int YearOverride = 0;
int ClockYear() { return YearOverride ? YearOverride : CurrentYear(); }

// The factor is 38.1 units per pixel. Under the default rounding mode 5 pixels give 190.5 and so
// 190, while 15 give 571.5 and so 572.
int PixelsToColumnUnits(double x) {
  // In whole steps so halves are exact: x * 1440 * 2.54 / 96.
  return static_cast<int>(std::nearbyint(x * 1440.0 * 254.0 / 9600.0));
}

// Works from cheap tests to costly ones: the first character, plain digits, the grouping of
// separators, the shape of the number, and only then a floating-point conversion. Every failing
// path returns before canonical is touched, which SetValueText depends on because it passes its
// own Value.
bool TryParseNumber(const std::string &text, char decimalSeparator, std::string &canonical) {
  char thousands = decimalSeparator == '.' ? ',' : '.';
  // A number's first visible character is a digit, a sign or a parenthesis
  // (a separator there is no number either): most texts end here.
  size_t first = 0;
  while (first < text.size() && static_cast<unsigned char>(text[first]) <= ' ')
    ++first;
  if (first == text.size() ||
      !(text[first] == '(' || text[first] == '-' || (text[first] >= '0' && text[first] <= '9')))
    return false;
  // The sign, the fifteen digits with the decimal separator after the first,
  // E, the exponent's sign and four digits.
  auto put = [&](bool negative, const char *digits, int exponent) {
    // Fills exactly 23 characters, the layout NumberValue reads by position. With '.' as separator
    // 1234 becomes " 1.23400000000000E+0003", with a space in place of a plus sign.
    int e = std::abs(exponent);
    char out[23];
    out[0] = negative ? '-' : ' ';
    out[1] = digits[0];
    out[2] = decimalSeparator;
    std::memcpy(out + 3, digits + 1, 14);
    out[17] = 'E';
    out[18] = exponent < 0 ? '-' : '+';
    out[19] = char('0' + e / 1000 % 10);
    out[20] = char('0' + e / 100 % 10);
    out[21] = char('0' + e / 10 % 10);
    out[22] = char('0' + e % 10);
    canonical.assign(out, sizeof out);
  };
  // A whole number is exact: its digits, then zeros.
  auto putWhole = [&](bool negative, std::string_view integer) {
    // Takes 1 to 15 digits, the first not zero. More would overrun the array, and a leading zero
    // would give a wrong exponent.
    char digits[15];
    std::memset(digits, '0', sizeof digits);
    std::memcpy(digits, integer.data(), integer.size());
    put(negative, digits, static_cast<int>(integer.size()) - 1);
  };
  // Plain digits, the commonest number, need none of the steps below.
  std::string_view plain = TrimmedView(text);
  // plain has at least one character, since the check above found a visible one, so plain[0] may
  // be read. Texts with a leading zero go on to the stricter test below.
  if (plain.size() <= 15 && plain[0] != '0' && AllDigits(plain)) {
    putWhole(false, plain);
    return true;
  }
  // Declared before the view because s may point into it; it has to live as long as s is used.
  std::string broken;
  std::string_view s = text;
  if (text.find_first_of("\r\n") != std::string::npos)
    s = broken = NoLineBreaks(text);
  // Must come before the separators are removed, because their places are lost then and "12,34"
  // would pass as 1234.
  if (!SeparatorsGroupDigits(TrimmedView(s), thousands, decimalSeparator))
    return false;
  std::string whole;
  whole.reserve(s.size());
  // Brings the text to the form WholeNumber and strtod expect: with ',' as decimal separator
  // "1.234,5" becomes "1234.5".
  for (char c : s)
    if (c != thousands)
      whole.push_back(c == decimalSeparator ? '.' : c);
  std::string_view t = TrimmedView(whole);
  // Texts with a leading zero, such as "007" or "0.5", stay texts; only "0" and "0.00" are taken
  // as numbers. A minus sign or parenthesis in front gets past this test, so "-0.5" is a number.
  if (t != "0.00" && t != "0") {
    if (t.empty() || !(t[0] == '(' || t[0] == '-' || (t[0] >= '1' && t[0] <= '9')))
      return false;
  }
  bool negate = false;
  std::string_view body = t;
  // Parentheses mean a negative amount, so "(5)" is -5. An empty pair leaves an empty body, which
  // WholeNumber refuses.
  if (t.size() >= 2 && t.front() == '(' && t.back() == ')') {
    negate = true;
    body = t.substr(1, t.size() - 2);
  }
  int significant = 0;
  // More digits than the 15 of the canonical form would be rounded away.
  if (!WholeNumber(body, significant) || significant > 15)
    return false;
  std::string_view integer = body;
  bool minus = !integer.empty() && integer[0] == '-';
  if (!integer.empty() && (integer[0] == '-' || integer[0] == '+'))
    integer.remove_prefix(1);
  // Signed, bracketed or grouped whole numbers skip the floating-point conversion too. A minus
  // inside parentheses cancels out: "(1,234)" gives -1234 but "(-5)" gives 5.
  if (!integer.empty() && integer.size() <= 15 && integer[0] != '0' && AllDigits(integer)) {
    putWhole(minus != negate, integer);
    return true;
  }
  double value = std::strtod(std::string(body).c_str(), nullptr);
  if (negate)
    value = -value;
  // An exponent too large for a double, as in "1e999", reads as infinity, and the text is then no
  // number.
  if (!std::isfinite(value))
    return false;
  char buf[64];
  // buf: d.dddddddddddddde+xx, the digits exactly rounded as printf's %.14E gives them
  char *end =
      std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14).ptr;
  *end = '\0';
  char digits[15];
  digits[0] = buf[0];
  std::memcpy(digits + 1, buf + 2, 14);
  // Index 17 is the exponent's sign, after one digit, the point, fourteen digits and the 'e'. For
  // 1234.5 the buffer holds "1.23450000000000e+03" and atoi reads 3.
  put(value < 0, digits, std::atoi(buf + 17));
  return true;
}

bool TryParseDate(const std::string &text, int currentYear, std::string &normalised) {
  int d, m, y;
  return ReadDate(text, currentYear, d, m, y, normalised);
}

double DateSerial(const std::string &normalised, int currentYear) {
  int d = 0, m = 0, y = 0;
  std::string unused;
  // The text is read afresh, so currentYear must be the one it was recognised with, or a two-digit
  // year may land in another century. A text that is no date gives 0.
  if (!ReadDate(normalised, currentYear, d, m, y, unused))
    return 0;
  // Counting from 30 December 1899 makes 1 March 1900 day 61, which agrees with the 1900 date
  // system and the 29 February 1900 it wrongly includes. ReadDate refuses earlier dates, where the
  // two counts differ.
  return static_cast<double>(DaysFromCivil(y, m, d) - DaysFromCivil(1899, 12, 30));
}

double NumberValue(const std::string &canonical) {
  // Sign, d.dddddddddddddd, E, sign and four digits: fifteen digits times a
  // power of ten. With the power exact the one rounding of a multiplication
  // or division gives the nearest double, as reading the text does.
  static const double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const std::string &c = canonical;
  auto digit = [&](size_t i) { return c[i] >= '0' && c[i] <= '9'; };
  if (c.size() == 23 && (c[0] == ' ' || c[0] == '-') && c[17] == 'E' &&
      (c[18] == '+' || c[18] == '-')) {
    uint64_t mantissa = 0;
    int exponent = 0;
    bool ok = true;
    // Skips index 2, the decimal separator, so it may be any character. A non-digit elsewhere
    // spoils the mantissa, but ok then keeps it from being used.
    for (size_t i = 1; i < 17; ++i)
      if (i != 2) {
        ok = ok && digit(i);
        mantissa = mantissa * 10 + static_cast<uint64_t>(c[i] - '0');
      }
    for (size_t i = 19; i < 23; ++i) {
      ok = ok && digit(i);
      exponent = exponent * 10 + (c[i] - '0');
    }
    // The fifteen digits are read as a whole number, which moves the point 14 places. For 1234 the
    // mantissa is 123400000000000 and the power 3 - 14 = -11, and dividing by 1e11 gives 1234.
    int power = (c[18] == '-' ? -exponent : exponent) - 14;
    if (ok && power >= -22 && power <= 22) {
      double m = static_cast<double>(mantissa);
      double v = power >= 0 ? m * powers[power] : m / powers[-power];
      return c[0] == '-' ? -v : v;
    }
  }
  // Reached when the text has another shape or the power is beyond the table. The separator is
  // replaced by '.' for strtod.
  std::string s = canonical;
  if (s.size() > 2)
    s[2] = '.';
  return std::strtod(s.c_str(), nullptr);
}

const TEnumInfo &OptionsInfo() {
  // The names must stand in the order of TRLXLSFilterOption, whose values are the bit numbers of
  // the option set.
  static const TEnumInfo info("TRLXLSFilterOption", {"foFindValueCells", "foOneSheetOnly"});
  return info;
}

} // namespace RLXLSFilter

// ---- model

void TRLXLSRange::SetValueText(const std::string &text, bool findValueCells) {
  // Numbers are tried first, then dates, and what is neither is kept as text. ValueType tells what
  // Value holds: a canonical number for NumberValue, a normalised date for DateSerial, or the text
  // itself.
  if (findValueCells) {
    // A number's canonical text goes straight into the value, which a failed
    // reading leaves as it was.
    if (RLXLSFilter::TryParseNumber(text, FormatSettings.DecimalSeparator, Value)) {
      ValueType = vtNumber;
      return;
    }
    std::string v;
    // Only a text with a slash can be a date: the clock is read for those alone.
    if (text.find('/') != std::string::npos &&
        RLXLSFilter::TryParseDate(text, RLXLSFilter::ClockYear(), v)) {
      Value = std::move(v);
      ValueType = vtDate;
      // The backslashes make the slashes literal; a bare slash in a number format stands for the
      // date separator of the reader's locale.
      Format = "dd\\/mm\\/yyyy";
      return;
    }
  }
  if (text.find('\r') == std::string::npos) {
    Value = text;
  } else {
    // Turns CRLF into a bare '\n'. Unlike the recognition of numbers and dates, this keeps the
    // line breaks of the text.
    std::string value;
    for (size_t i = 0; i < text.size(); ++i)
      if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
        value.push_back(text[i]);
    Value = std::move(value);
  }
  ValueType = vtText;
}

void TRLXLSWorksheet::SetTitle(const std::string &title) {
  // Cutting comes before trimming, so a space left at the cut is removed as well and the title may
  // be shorter than 31.
  std::string next = Trim(title.substr(0, 31));
  if (Workbook) {
    // The names the workbook avoids follow the title.
    auto &titles = Workbook->titles_;
    // Gives up the old title while title_ still holds it. Several sheets may bear the same title,
    // so its entry goes only when the last of them lets go.
    auto it = titles.find(AnsiUpperCase(title_));
    if (it != titles.end() && --it->second <= 0)
      titles.erase(it);
    ++titles[AnsiUpperCase(next)];
  }
  title_ = std::move(next);
}

int TRLXLSWorksheet::SheetIndex() const {
  // Searches by address, and gives -1 for a sheet that its workbook does not hold.
  for (size_t i = 0; i < Workbook->Sheets.size(); ++i)
    if (Workbook->Sheets[i].get() == this)
      return static_cast<int>(i);
  return -1;
}

void TRLXLSWorksheet::WidenCols(int first, int last) {
  // A negative bound means nothing is used yet. The used area only grows here.
  if (UsedFirstCol < 0 || first < UsedFirstCol)
    UsedFirstCol = first;
  if (UsedLastCol < 0 || last > UsedLastCol)
    UsedLastCol = last;
}

void TRLXLSWorksheet::WidenRows(int first, int last) {
  if (UsedFirstRow < 0 || first < UsedFirstRow)
    UsedFirstRow = first;
  if (UsedLastRow < 0 || last > UsedLastRow)
    UsedLastRow = last;
}

// The returned pointer goes into a vector, so a later call that creates a column may leave it
// dangling.
TRLXLSCol *TRLXLSWorksheet::FindCol(int index, bool create) {
  // Columns and rows are made in index order, each in its index's place:
  // only the others are kept in the look-up.
  if (index >= 0 && static_cast<size_t>(index) < Cols.size() && Cols[index].Index == index)
    return &Cols[index];
  auto it = colAt_.find(index);
  if (it != colAt_.end())
    return &Cols[it->second];
  if (!create)
    return nullptr;
  TRLXLSCol col;
  col.Index = index;
  // Left is the sum of the widths of the columns made so far, whatever their indexes. With the
  // default width of 2048 the third column made gets 4096.
  for (auto &c : Cols)
    col.Left += c.Width;
  // Has to run before push_back, while the size still is the new column's place. If index 3 is the
  // first column made, it stands at place 0 and is noted in colAt_.
  if (static_cast<size_t>(index) != Cols.size())
    colAt_[index] = Cols.size();
  Cols.push_back(col);
  WidenCols(index, index);
  return &Cols.back();
}

// Works as FindCol does, with the same short life of the returned pointer.
TRLXLSRow *TRLXLSWorksheet::FindRow(int index, bool create) {
  if (index >= 0 && static_cast<size_t>(index) < Rows.size() && Rows[index].Index == index)
    return &Rows[index];
  auto it = rowAt_.find(index);
  if (it != rowAt_.end())
    return &Rows[it->second];
  if (!create)
    return nullptr;
  TRLXLSRow row;
  // Only the last row made is needed for Top, as it already carries the sum before it: with the
  // default height of 255 the third row starts at 510.
  row.Index = index;
  // The running sum of the heights before it, kept as the model has it.
  row.Top = Rows.empty() ? 0 : Rows.back().Top + Rows.back().Height;
  if (static_cast<size_t>(index) != Rows.size())
    rowAt_[index] = Rows.size();
  Rows.push_back(row);
  WidenRows(index, index);
  return &Rows.back();
}

// Takes ownership and widens the used area. It neither makes columns or rows nor checks for
// overlap with other ranges.
void TRLXLSWorksheet::AddRange(std::unique_ptr<TRLXLSRange> range) {
  range->Worksheet = this;
  WidenCols(range->CellArea.FirstCol, range->CellArea.LastCol);
  WidenRows(range->CellArea.FirstRow, range->CellArea.LastRow);
  Ranges.push_back(std::move(range));
}

TRLXLSWorkbook::TRLXLSWorkbook() : PageSetup(std::make_unique<TRLXLSPageSetup>()) {}

std::string TRLXLSWorkbook::NewSheetName() const {
  // Numbering starts after the sheet count, so with two sheets the first try ends in 3, and goes
  // on while a title equal but for case exists. The name is not reserved here; AddSheet does that.
  int n = SheetCount();
  std::string name;
  do
    name = RLConsts::ActiveLocaleStrings.TextPage + std::to_string(++n);
  while (titles_.count(AnsiUpperCase(name)));
  return Trim(name.substr(0, 31));
}

TRLXLSWorksheet *TRLXLSWorkbook::AddSheet() {
  auto sheet = std::make_unique<TRLXLSWorksheet>(this);
  // The name is taken before the sheet joins Sheets, so the new sheet is not counted in its own
  // number. The title is set directly rather than through SetTitle, as there is no earlier title
  // to give up.
  sheet->title_ = NewSheetName();
  ++titles_[AnsiUpperCase(sheet->title_)];
  Sheets.push_back(std::move(sheet));
  // The sheet is held by pointer, so this address stays valid when further sheets are added, until
  // the workbook is cleared.
  return Sheets.back().get();
}

// ---- page setup and filter

const TClassInfo &TRLXLSPageSetup::StaticClass() {
  using T = TRLXLSPageSetup;
  // Publishes a margin whose reader returns false while the field equals its default exactly, so
  // that only a changed margin yields a value.
  auto defined = [](TClassBuilder<T> &b, const char *name, double T::*field, double def) {
    b.Defined(
        name, [field](T &p, const TFormValue &v) { p.*field = v.AsFloat(); },
        [field, def](const T &p, TFormValue &v) {
          if (p.*field == def)
            return false;
          v = TFormValue::ExtendedFloat(p.*field);
          return true;
        });
  };
  static const TClassInfo info = [&] {
    TClassBuilder<T> b("TRLXLSPageSetup");
    // The defaults given here repeat the initial values of the class members, and the two have to
    // be changed together.
    b.Integer("Copies", &T::Copies)
        .Default(1)
        .Integer("Zoom", &T::Zoom)
        .Default(100)
        .Boolean("CenterHorizontally", &T::CenterHorizontally)
        .Default(0)
        .Boolean("CenterVertically", &T::CenterVertically)
        .Default(0)
        .Boolean("BlackAndWhite", &T::BlackAndWhite)
        .Default(0)
        .Boolean("Draft", &T::Draft)
        .Default(0)
        .Boolean("PrintNotes", &T::PrintNotes)
        .Default(0)
        .Boolean("PrintGridLines", &T::PrintGridLines)
        .Default(0)
        .Float("LeftMargin", &T::LeftMargin)
        .Stored(false)
        .Float("TopMargin", &T::TopMargin)
        .Stored(false)
        .Float("RightMargin", &T::RightMargin)
        .Stored(false)
        .Float("BottomMargin", &T::BottomMargin)
        .Stored(false)
        .Integer("FirstPageNumber", &T::FirstPageNumber)
        .Default(1)
        .Boolean("FitToPagesTall", &T::FitToPagesTall)
        .Default(1)
        .Boolean("FitToPagesWide", &T::FitToPagesWide)
        .Default(1)
        .String("LeftFooter", &T::LeftFooter)
        .String("LeftHeader", &T::LeftHeader)
        .String("CenterFooter", &T::CenterFooter)
        .String("CenterHeader", &T::CenterHeader)
        .String("RightFooter", &T::RightFooter)
        .String("RightHeader", &T::RightHeader)
        .Float("HeaderMargin", &T::HeaderMargin)
        .Float("FooterMargin", &T::FooterMargin);
    // The four margins are marked as not stored in the list above and get a second entry under the
    // same name here, with defaults equal to their initial values.
    defined(b, "LeftMargin", &T::LeftMargin, 2.0);
    defined(b, "TopMargin", &T::TopMargin, 2.5);
    defined(b, "RightMargin", &T::RightMargin, 2.0);
    defined(b, "BottomMargin", &T::BottomMargin, 2.5);
    return b.Build();
  }();
  return info;
}

void TRLXLSPageSetup::Assign(const TPersistent &source) {
  // Between two page setups every field is copied, including unpublished ones such as PaperSize.
  // Any other source is left to the base class.
  if (auto *from = dynamic_cast<const TRLXLSPageSetup *>(&source)) {
    *this = *from;
    return;
  }
  inherited::Assign(source);
}

const TClassInfo &TRLXLSFilter::StaticClass() {
  using T = TRLXLSFilter;
  // The page setup belongs to the workbook, so it is published through functions: reading hands
  // out the workbook's own object, and writing copies the settings into it.
  static const TClassInfo info =
      TClassBuilder<T>("TRLXLSFilter")
          .Set("Options", RLXLSFilter::OptionsInfo(), &T::Options)
          .Object<TRLXLSPageSetup>(
              "PageSetup", [](const T &f) { return f.PageSetup(); },
              [](T &f, TRLXLSPageSetup *value) { f.SetPageSetup(value); })
          .String("FileName", &T::FileName)
          .String("DisplayName", &T::GetDisplayName, &T::SetDisplayName)
          .StoredIf([](const T &f) { return f.DisplayNameStored(); })
          .Boolean("ShowProgress", &T::ShowProgress)
          .Default(1)
          .Build();
  return info;
}

TRLXLSFilter::TRLXLSFilter(TComponent *owner)
    : TRLCustomSaveFilter(owner), workbook_(std::make_unique<TRLXLSWorkbook>()) {
  // The workbook already exists at this point and stays for the filter's whole life, which
  // PageSetup() needs since it reads through workbook_ unchecked.
  DefaultExt = ".xls";
  SetDisplayName(RLConsts::ActiveLocaleStrings.TextSpreadsheet);
}

TRLXLSFilter::~TRLXLSFilter() = default;

void TRLXLSFilter::SetPageSetup(const TRLXLSPageSetup *value) {
  // The caller keeps its own object, and a null value changes nothing.
  if (value)
    PageSetup()->Assign(*value);
}

void TRLXLSFilter::InternalBeginDoc() {
  // Clear drops the sheets and their titles but leaves the page setup, so settings made before the
  // document begins still apply.
  workbook_->Clear();
  // The option is copied once per document; changing Options later does not alter this flag until
  // the next document begins.
  workbook_->FindValueCells = (Options & XLSOption(foFindValueCells)) != 0;
  isFirstPage_ = true;
  rowOffset_ = 0;
  failed_ = false;
  fonts_.clear();
  lastFont_ = {};
  sources_.clear();
  // The remembered cells were found among the previous document's spans and would place texts
  // wrongly among new ones.
  columnsFoundCount_ = 0;
  rowsFound_.Valid = false;
}

void TRLXLSFilter::InternalEndDoc() {
  // A page that failed leaves the document unfinished: no workbook is written.
  if (!failed_ && !DocumentFailed())
    workbook_->SaveToFile(FileName);
  // Runs for a failed document as well, so its sheets do not stay in memory until the next one
  // begins.
  workbook_->Clear();
  fonts_.clear();
  lastFont_ = {};
  // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
  std::vector<std::string>().swap(sources_);
}
