// String routines of the run-time library over code page 1252 text.
#include "platform/system/Strings.h"

#include <algorithm>

#include "platform/system/Text1252.h"

namespace {

// Applies a byte mapping to a copy of the text, keeping its length. Bytes go in as unsigned, so
// that those of 128 and above reach the map as 128 to 255 and not as negative numbers.
template <typename Map> std::string MapBytes(std::string_view s, Map map) {
  std::string out(s);
  for (char &c : out)
    c = static_cast<char>(map(static_cast<unsigned char>(c)));
  return out;
}

// Only the 26 plain letters change, 'a' (0x61) becoming 'A' (0x41); accented letters pass through,
// unlike with the Text1252 mappings.
unsigned char AsciiUpper(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 0x20 : c; }
unsigned char AsciiLower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 0x20 : c; }

// Orders by the first differing mapped byte, and a text that is a prefix of the other comes first.
// Only the sign of the result counts, since it may be any byte difference. With an uppercase map
// '_' (0x5F) sorts after 'b', which is compared as 'B' (0x42).
template <typename Map> int CompareMapped(std::string_view a, std::string_view b, Map map) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Equal bytes map alike: names mostly match byte for byte.
    if (a[i] == b[i])
      continue;
    int ca = map(static_cast<unsigned char>(a[i]));
    int cb = map(static_cast<unsigned char>(b[i]));
    if (ca != cb)
      return ca - cb;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

unsigned char Same(unsigned char c) { return c; }

// Reads an unsigned magnitude; false on no digits, a stray character or more
// than limit.
bool ReadMagnitude(std::string_view s, size_t pos, uint64_t limit, uint64_t &out) {
  int base = 10;
  // A prefix only selects the base. With nothing after it, as in "$" or "0x", the length test
  // below refuses the text.
  if (pos < s.size() && s[pos] == '$') {
    base = 16, ++pos;
  } else if (pos < s.size() && (s[pos] == 'x' || s[pos] == 'X')) {
    base = 16, ++pos;
  } else if (pos + 1 < s.size() && s[pos] == '0' && (s[pos + 1] == 'x' || s[pos + 1] == 'X')) {
    base = 16, pos += 2;
  }
  if (pos >= s.size())
    return false;
  uint64_t v = 0;
  for (; pos < s.size(); ++pos) {
    char c = s[pos];
    int d = Strings::HexDigitValue(c);
    // HexDigitValue also accepts letters, so the comparison with base is what refuses "1A" as a
    // decimal number.
    if (d < 0 || d >= base)
      return false;
    // Tests before multiplying, so v * base + d can neither pass limit nor wrap. With limit
    // 2147483647 and v 214748364, a digit 7 gives 2147483640 / 10 = 214748364 and passes, while 8
    // gives 214748363 and is refused.
    if (v > (limit - d) / base)
      return false;
    v = v * base + d;
  }
  out = v;
  return true;
}

// bits is 32 or 64. Hexadecimal texts may spell the whole unsigned range, since
// they are bit patterns, and wrap into the signed one.
bool ReadInteger(std::string_view s, int bits, int64_t &value) {
  size_t pos = 0;
  // Only leading spaces are skipped. A space after the sign or at the end reaches ReadMagnitude as
  // a stray character and makes the text invalid.
  while (pos < s.size() && s[pos] == ' ')
    ++pos;
  bool negative = false;
  if (pos < s.size() && (s[pos] == '-' || s[pos] == '+'))
    negative = s[pos++] == '-';
  // This must recognise the same prefixes as ReadMagnitude, because the limit and the wrapping
  // below depend on the base used there.
  bool hex = pos < s.size() &&
             (s[pos] == '$' || s[pos] == 'x' || s[pos] == 'X' ||
              (s[pos] == '0' && pos + 1 < s.size() && (s[pos + 1] == 'x' || s[pos + 1] == 'X')));
  uint64_t signedMax = bits == 32 ? 0x7FFFFFFFull : 0x7FFFFFFFFFFFFFFFull;
  // A negative decimal may go one further than a positive one: "-2147483648" fits 32 bits,
  // "2147483648" does not.
  uint64_t limit = hex ? (bits == 32 ? 0xFFFFFFFFull : ~0ull) : signedMax + (negative ? 1 : 0);
  uint64_t magnitude;
  if (!ReadMagnitude(s, pos, limit, magnitude))
    return false;
  if (hex) {
    // Bit 31 is the sign of a 32-bit pattern and is spread through the upper half, so "$FFFFFFFF"
    // becomes -1.
    if (bits == 32)
      magnitude = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(magnitude)));
    value = static_cast<int64_t>(magnitude);
    // Negating as unsigned wraps, where negating the lowest 64-bit value as signed would overflow.
    // "-$FFFFFFFF" gives 1.
    if (negative)
      value = static_cast<int64_t>(0 - static_cast<uint64_t>(value));
    // Negation can leave the 32-bit range: "-$80000000" gives 2147483648 here and wraps back to
    // -2147483648.
    if (bits == 32)
      value = static_cast<int32_t>(value);
    return true;
  }
  // The subtraction is unsigned so that a magnitude of 2 to the power 63 gives the lowest 64-bit
  // value without signed overflow.
  value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

[[noreturn]] void RaiseNotInteger(std::string_view s) {
  throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
}

} // namespace

std::string UpperCase(std::string_view s) { return MapBytes(s, AsciiUpper); }
std::string LowerCase(std::string_view s) { return MapBytes(s, AsciiLower); }
std::string AnsiUpperCase(std::string_view s) { return MapBytes(s, Text1252::UpperByte); }
std::string AnsiLowerCase(std::string_view s) { return MapBytes(s, Text1252::LowerByte); }

int CompareStr(std::string_view a, std::string_view b) { return CompareMapped(a, b, Same); }
int CompareText(std::string_view a, std::string_view b) { return CompareMapped(a, b, AsciiUpper); }
// The mapping keeps lengths, so texts of different length cannot match and need no comparison.
bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareText(a, b) == 0;
}
int AnsiCompareStr(std::string_view a, std::string_view b) { return CompareMapped(a, b, Same); }
// Compares by the uppercase of code page 1252, so accented letters match across case too, which
// CompareText does not do.
int AnsiCompareText(std::string_view a, std::string_view b) {
  return CompareMapped(a, b, Text1252::UpperByte);
}
bool AnsiSameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && AnsiCompareText(a, b) == 0;
}

// Blanks here are the space and all control characters, NUL, tabs and line breaks included. The
// unsigned cast keeps bytes of 128 and above from counting as blanks.
std::string TrimLeft(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && static_cast<unsigned char>(s[i]) <= ' ')
    ++i;
  return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && static_cast<unsigned char>(s[n - 1]) <= ' ')
    --n;
  return std::string(s.substr(0, n));
}

std::string Trim(std::string_view s) { return TrimLeft(TrimRight(s)); }

// A quote inside the text is doubled, so a"b becomes "a""b"; AnsiExtractQuotedStr undoes this. An
// empty text gives just the two quotes.
std::string AnsiQuotedStr(std::string_view s, char quote) {
  std::string out(1, quote);
  for (char c : s) {
    out += c;
    if (c == quote)
      out += quote;
  }
  out += quote;
  return out;
}

std::string QuotedStr(std::string_view s) { return AnsiQuotedStr(s, '\''); }

// On return pos is just past the closing quote, from where SetDelimitedText goes on reading. When
// no quote stands at pos the result is empty and pos stays. Without a closing quote the rest of
// the text is taken.
std::string AnsiExtractQuotedStr(std::string_view s, size_t &pos, char quote) {
  std::string out;
  if (pos >= s.size() || s[pos] != quote)
    return out;
  ++pos;
  while (pos < s.size()) {
    if (s[pos] == quote) {
      ++pos;
      // Two quotes in a row stand for one in the text; a single one ends the item.
      if (pos < s.size() && s[pos] == quote) {
        out += quote;
        ++pos;
        continue;
      }
      return out;
    }
    out += s[pos++];
  }
  return out;
}

std::string IntToStr(int64_t value) { return std::to_string(value); }

// On failure value keeps what it held. The narrowing loses nothing, because ReadInteger has
// already held the number to 32 bits.
bool TryStrToInt(std::string_view s, int32_t &value) {
  int64_t v;
  if (!ReadInteger(s, 32, v))
    return false;
  value = static_cast<int32_t>(v);
  return true;
}

bool TryStrToInt64(std::string_view s, int64_t &value) { return ReadInteger(s, 64, value); }

int32_t StrToInt(std::string_view s) {
  int32_t v;
  if (!TryStrToInt(s, v))
    RaiseNotInteger(s);
  return v;
}

int64_t StrToInt64(std::string_view s) {
  int64_t v;
  if (!TryStrToInt64(s, v))
    RaiseNotInteger(s);
  return v;
}

// The default answers for malformed text and for numbers out of range alike.
int32_t StrToIntDef(std::string_view s, int32_t def) {
  int32_t v;
  return TryStrToInt(s, v) ? v : def;
}

int64_t StrToInt64Def(std::string_view s, int64_t def) {
  int64_t v;
  return TryStrToInt64(s, v) ? v : def;
}

namespace Strings {

// Digits of either case are accepted; -1 marks any other character, and callers must test for it
// before using the value.
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

} // namespace Strings
