// Formatting of the PDF writer: numbers in points, literal and text strings,
// name tokens, dash patterns, the creation date and the base font names.
#include "writers/RLPDFWriter.h"

#include "platform/system/Strings.h"
#include "platform/system/Text1252.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace RLPDFFilter {

char *DigitsBefore(char *end, uint64_t n) {
  static constexpr char pairs[] = "00010203040506070809101112131415161718192021222324"
                                  "25262728293031323334353637383940414243444546474849"
                                  "50515253545556575859606162636465666768697071727374"
                                  "75767778798081828384858687888990919293949596979899";
  while (n >= 100) {
    const char *pair = pairs + 2 * (n % 100);
    n /= 100;
    *--end = pair[1];
    *--end = pair[0];
  }
  if (n >= 10) {
    *--end = pairs[2 * n + 1];
    *--end = pairs[2 * n];
  } else
    *--end = static_cast<char>('0' + n);
  return end;
}

namespace {

// Most numbers of a page are whole pixels in points or lie far from a rounding
// tie; for those the nearest ten-thousandth is computed exactly in integers.
// Returns false where only the exact decimal expansion can decide.
bool AppendNumFast(std::string &out, double x) {
  double scaled = std::fabs(x * 10000);
  if (!(scaled < 1e12))
    return false;
  // Below 2^40 both the whole part and the remainder are exact in double.
  auto n = static_cast<int64_t>(scaled);
  double rest = scaled - static_cast<double>(n), distance = rest;
  if (rest > 0.5) {
    ++n;
    distance = 1 - rest;
  }
  if (!(distance < 0.49))
    return false;
  char buf[32];
  char *end = buf + sizeof buf;
  char *p = end;
  int64_t whole = n / 10000;
  int frac = static_cast<int>(n % 10000);
  if (frac != 0) {
    int digits = 4;
    while (frac % 10 == 0) {
      frac /= 10;
      --digits;
    }
    for (int i = 0; i < digits; ++i, frac /= 10)
      *--p = static_cast<char>('0' + frac % 10);
    *--p = '.';
  }
  p = DigitsBefore(p, static_cast<uint64_t>(whole));
  if (std::signbit(x))
    *--p = '-';
  out.append(p, static_cast<size_t>(end - p));
  return true;
}

} // namespace

void AppendNum(std::string &out, double x) {
  if (AppendNumFast(out, x))
    return;
  // Room for the largest double in fixed notation with its four decimals.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 4);
  if (r.ec != std::errc())
    throw EConvertError("Number out of range for PDF");
  char *end = r.ptr;
  char *dot = static_cast<char *>(std::memchr(buf, '.', end - buf));
  if (dot) {
    while (end[-1] == '0')
      --end;
    if (end[-1] == '.')
      --end;
  }
  out.append(buf, static_cast<size_t>(end - buf));
}

void AppendPt(std::string &out, double pixels) {
  AppendNum(out, pixels / RLMetaFile::PagePixelsPerInch * PointsPerInch);
}

char *PutWholePt(char *p, int64_t pixels) {
  // Within this range pixels / 96 * 72 lies so close to the exact three
  // quarters that it rounds to them; beyond it the double's own digits count.
  constexpr int64_t exact = int64_t(1) << 26;
  if (pixels <= -exact || pixels >= exact) {
    std::string s;
    AppendPt(s, static_cast<double>(pixels));
    std::memcpy(p, s.data(), s.size());
    return p + s.size();
  }
  if (pixels < 0) {
    *p++ = '-';
    pixels = -pixels;
  }
  uint64_t quarters = 3 * static_cast<uint64_t>(pixels);
  uint64_t whole = quarters / 4;
  int digits = 1;
  for (uint64_t rest = whole; rest >= 10; rest /= 10)
    ++digits;
  DigitsBefore(p + digits, whole);
  p += digits;
  // Three bytes are copied whatever the length; the room allows it.
  static constexpr char fractions[4][4] = {"", ".25", ".5", ".75"};
  static constexpr uint8_t lengths[4] = {0, 3, 2, 3};
  std::memcpy(p, fractions[quarters % 4], 3);
  return p + lengths[quarters % 4];
}

void AppendWholePt(std::string &out, int64_t pixels) {
  char buf[WholePtRoom];
  out.append(buf, static_cast<size_t>(PutWholePt(buf, pixels) - buf));
}

void AppendInt(std::string &out, int64_t n) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, static_cast<size_t>(r.ptr - buf));
}

std::string Num(double x) {
  std::string s;
  AppendNum(s, x);
  return s;
}

std::string Pt(double pixels) {
  return Num(pixels / RLMetaFile::PagePixelsPerInch * PointsPerInch);
}

std::string Ref(int n) { return std::to_string(n) + " 0 R"; }

void AppendEscapedString(std::string &out, std::string_view s) {
  // Runs of plain characters go across in one piece.
  size_t plain = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = s[i];
    bool delimiter = c == '(' || c == ')' || c == '\\';
    if (!delimiter && c >= 32 && c != 127)
      continue;
    out.append(s.data() + plain, i - plain);
    plain = i + 1;
    if (delimiter) {
      const char escaped[2] = {'\\', static_cast<char>(c)};
      out.append(escaped, 2);
    } else {
      const char octal[4] = {'\\', static_cast<char>('0' + (c >> 6)),
                             static_cast<char>('0' + ((c >> 3) & 7)),
                             static_cast<char>('0' + (c & 7))};
      out.append(octal, 4);
    }
  }
  out.append(s.data() + plain, s.size() - plain);
}

std::string EscapeString(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 8);
  AppendEscapedString(out, s);
  return out;
}

std::string TextString(std::string_view s) {
  bool ascii =
      std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 128; });
  if (ascii)
    return "(" + EscapeString(s) + ")";
  // Readers take other bytes as their own encoding, not as code page 1252:
  // such a string goes as UTF-16BE with its byte-order mark, in hexadecimal.
  std::string out = "<FEFF";
  out.reserve(5 + 4 * s.size() + 1);
  for (unsigned char c : s) {
    char32_t u = Text1252::ToUnicode(c);
    for (int shift = 12; shift >= 0; shift -= 4)
      out += HexDigits[(u >> shift) & 15];
  }
  out += '>';
  return out;
}

std::string EscapeName(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    bool delimiter =
        std::string_view("()<>[]{}/%#").find(static_cast<char>(c)) != std::string_view::npos;
    if (c < 33 || c > 126 || delimiter) {
      out += '#';
      out += HexDigits[c >> 4];
      out += HexDigits[c & 15];
    } else
      out += static_cast<char>(c);
  }
  return out;
}

std::string_view DashPattern(int penStyle) {
  using namespace RLMetaFile;
  switch (penStyle) {
  case MetaPenStyleDash: return "[3] 0 d";
  case MetaPenStyleDot: return "[1] 0 d";
  case MetaPenStyleDashDot: return "[2 1] 0 d";
  case MetaPenStyleDashDotDot: return "[3 5] 6 d";
  default:
    // Solid, inside frame, clear and unknown styles: a solid pattern, so no
    // dash of an earlier object stays in force.
    return "[] 0 d";
  }
}

std::string CreationTime(const std::tm &local) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "D:%04d%02d%02d%02d%02d%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return buf;
}

const char *const StandardFontNames[14] = {
    "Courier",          "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique",
    "Helvetica",        "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Symbol",           "Times-Roman",    "Times-Bold",        "Times-Italic",
    "Times-BoldItalic", "ZapfDingbats"};

namespace {

std::string WithoutBlanks(std::string_view name) {
  std::string s;
  s.reserve(name.size());
  for (char c : name)
    if (c != ' ')
      s += c;
  return s;
}

} // namespace

std::string StandardBaseFont(std::string_view name, TRLMetaFontStyles style) {
  std::string base = WithoutBlanks(name);
  for (const char *standard : StandardFontNames) {
    if (!SameText(base, standard))
      continue;
    std::string_view canonical = standard;
    // 0 regular, 1 bold, 2 italic, 3 both
    int variant = (style & RLMetaFile::MetaFontStyleBold ? 1 : 0) +
                  (style & RLMetaFile::MetaFontStyleItalic ? 2 : 0);
    if (canonical == "Courier" || canonical == "Helvetica") {
      static const char *const suffix[4] = {"", "-Bold", "-Oblique", "-BoldOblique"};
      return std::string(canonical) + suffix[variant];
    }
    if (canonical == "Times-Roman") {
      static const char *const times[4] = {"Times-Roman", "Times-Bold", "Times-Italic",
                                           "Times-BoldItalic"};
      return times[variant];
    }
    return std::string(canonical);
  }
  return "";
}

bool IsSymbolicStandardFont(std::string_view baseFont) {
  return baseFont == "Symbol" || baseFont == "ZapfDingbats";
}

std::string TrueTypeBaseFont(std::string_view name, TRLMetaFontStyles style) {
  using namespace RLMetaFile;
  std::string suffix;
  bool bold = style & MetaFontStyleBold, italic = style & MetaFontStyleItalic;
  if (bold && italic)
    suffix += ",BoldItalic";
  else if (bold)
    suffix += ",Bold";
  else if (italic)
    suffix += ",Italic";
  if (style & MetaFontStyleUnderline)
    suffix += ",Underline";
  if (style & MetaFontStyleStrikeOut)
    suffix += ",StrikeOut";
  std::string base = WithoutBlanks(name);
  // A name token holds at least one and at most 127 bytes; a long name is
  // cut before its suffix, between escapes, so the style still shows.
  if (base.empty())
    base = "Unnamed";
  std::string token = EscapeName(base);
  const size_t room = 127 - suffix.size();
  if (token.size() > room) {
    size_t cut = room;
    if (cut >= 1 && token[cut - 1] == '#')
      cut -= 1;
    else if (cut >= 2 && token[cut - 2] == '#')
      cut -= 2;
    token.resize(cut);
  }
  return token + suffix;
}

} // namespace RLPDFFilter
