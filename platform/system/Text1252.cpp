// Code page 1252 to and from Unicode.
#include "platform/system/Text1252.h"

namespace Text1252 {
namespace {

// 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr char16_t High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                               0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                               0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Both tables start as the identity, so a byte without a partner maps to itself and a look-up
// needs no special case.
struct CaseTables {
  unsigned char upper[256];
  unsigned char lower[256];
  CaseTables() {
    for (int b = 0; b < 256; ++b)
      upper[b] = lower[b] = static_cast<unsigned char>(b);
    auto pair = [this](int up, int low) {
      upper[low] = static_cast<unsigned char>(up);
      lower[up] = static_cast<unsigned char>(low);
    };
    for (int b = 'a'; b <= 'z'; ++b)
      pair(b - 0x20, b);
    // The lower-case letters lie 0x20 above their capitals. Skipping 0xF7, the division sign, also
    // leaves its counterpart 0xD7, the multiplication sign, unchanged.
    for (int b = 0xE0; b <= 0xFE; ++b)
      if (b != 0xF7)
        pair(b - 0x20, b);
    pair(0x8A, 0x9A);
    pair(0x8C, 0x9C);
    pair(0x8E, 0x9E);
    pair(0x9F, 0xFF);
  }
};

// The tables are built on the first call and only read afterwards.
const CaseTables &Cases() {
  static const CaseTables tables;
  return tables;
}

} // namespace

unsigned char UpperByte(unsigned char byte) { return Cases().upper[byte]; }
unsigned char LowerByte(unsigned char byte) { return Cases().lower[byte]; }

char32_t ToUnicode(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F)
    return High[byte - 0x80];
  return byte;
}

// U+0080 to U+009F must go through the table, because those bytes mostly hold other characters:
// U+0081 is found at index 1 and gives 0x81, but U+0080 gives -1 since byte 0x80 is the euro sign.
int FromUnicode(char32_t ch) {
  if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
    return static_cast<int>(ch);
  for (int i = 0; i < 32; ++i)
    if (High[i] == ch)
      return 0x80 + i;
  return -1;
}

// Does not check ch, so the caller must pass a Unicode character up to U+10FFFF that is no
// surrogate. U+00E9 takes the two-byte form: 0xC0 | 3 and 0x80 | 0x29 give C3 A9.
void AppendUtf8(std::string &out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

std::string ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text)
    AppendUtf8(out, ToUnicode(c));
  return out;
}

// Requires pos < bytes.size(). For E2 82 AC the lead leaves 2, the next byte makes it 0x82 and the
// last 0x20AC, and pos moves by three.
char32_t DecodeUtf8(std::string_view bytes, size_t &pos) {
  constexpr char32_t Replacement = 0xFFFD;
  unsigned char lead = static_cast<unsigned char>(bytes[pos]);
  int extra;
  char32_t ch;
  char32_t least;
  if (lead < 0x80) {
    ++pos;
    // 0xC0 and 0xC1 fall to the error branch, since they could only begin an overlong form of a
    // character below 0x80.
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, ch = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, ch = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, ch = lead & 0x07, least = 0x10000;
  } else {
    ++pos;
    return Replacement;
  }
  if (pos + extra >= bytes.size()) {
    ++pos;
    return Replacement;
  }
  for (int i = 1; i <= extra; ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[pos + i]);
    if ((c & 0xC0) != 0x80) {
      ++pos;
      return Replacement;
    }
    ch = (ch << 6) | (c & 0x3F);
  }
  // least catches overlong forms: E0 80 80 decodes to 0, below the 0x800 that three bytes must
  // reach.
  if (ch < least || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) {
    ++pos;
    return Replacement;
  }
  pos += extra + 1;
  return ch;
}

bool IsValidUtf8(std::string_view bytes) {
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t start = pos;
    char32_t ch = DecodeUtf8(bytes, pos);
    // U+FFFD may also be a character of the text. Only its genuine form advances by three bytes,
    // while an error advances by one.
    if (ch == 0xFFFD && !(pos - start == 3 && bytes.substr(start, 3) == "\xEF\xBF\xBD"))
      return false;
  }
  return true;
}

std::string FromUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    int b = FromUnicode(DecodeUtf8(utf8, pos));
    out += b < 0 ? '?' : static_cast<char>(b);
  }
  return out;
}

} // namespace Text1252
