// Code page 1252 and UTF-8: every byte both ways, known mappings, and what
// cannot be mapped.
#include <gtest/gtest.h>

#include "platform/system/Text1252.h"

// Checks the conversion between code page 1252 and UTF-8, first for lossless round trips, then for
// exact code points and for input that cannot be converted.
TEST(Text1252, EveryByteRoundTripsThroughUtf8) {
  for (int b = 1; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    std::string utf8 = Text1252::ToUtf8(one);
    EXPECT_TRUE(Text1252::IsValidUtf8(utf8)) << b;
    EXPECT_EQ(Text1252::FromUtf8(utf8), one) << b;
  }
}

// 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no character in the code page. They map to the code point
// of the same number, so they too survive a round trip.
TEST(Text1252, KnownMappings) {
  struct Case {
    unsigned char byte;
    char32_t unicode;
  } cases[] = {{0x80, 0x20AC}, {0x81, 0x81},  {0x8D, 0x8D},   {0x8F, 0x8F}, {0x90, 0x90},
               {0x9D, 0x9D},   {0x9F, 0x178}, {0x96, 0x2013}, {0xE7, 0xE7}, {0xFF, 0xFF}};
  for (const auto &c : cases) {
    EXPECT_EQ(Text1252::ToUnicode(c.byte), c.unicode);
    EXPECT_EQ(Text1252::FromUnicode(c.unicode), c.byte);
  }
}

// A well-formed character without a mapping gives one question mark, while the overlong form and
// the surrogate give one for each byte.
TEST(Text1252, UnmappableAndInvalidBecomeQuestionMarks) {
  struct Case {
    const char *utf8;
    const char *text;
  } cases[] = {
      {"\xe4\xb8\xad", "?"}, // CJK character
      {"a\xff"
       "b",
       "a?b"},                 // invalid lead byte
      {"\xc3", "?"},           // truncated sequence
      {"\xc0\xaf", "??"},      // overlong form
      {"\xed\xa0\x80", "???"}, // surrogate
      {"\xc3\xa7\xc3\xa3o", "\xe7\xe3o"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(Text1252::FromUtf8(c.utf8), c.text) << c.utf8;
  EXPECT_FALSE(Text1252::IsValidUtf8("a\xff"));
  // These bytes encode U+FFFD: valid UTF-8, though the code page has no such character.
  EXPECT_TRUE(Text1252::IsValidUtf8("\xef\xbf\xbd"));
}
