// The writers' text buffer: numbers as decimal text at every length and sign,
// and pieces of every kind, also those written in reserved room, kept in order
// while the buffer grows.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "writers/RLTextBuffer.h"

TEST(TextBuffer, WholeNumbersAsDecimalText) {
  const int64_t cases[] = {0,
                           7,
                           -7,
                           9,
                           10,
                           99,
                           100,
                           999,
                           1000,
                           9999,
                           10000,
                           -10000,
                           99999,
                           100000,
                           -999999,
                           999999,
                           1000000,
                           9999999,
                           10000000,
                           123456789,
                           -1234567890123,
                           std::numeric_limits<int64_t>::max(),
                           std::numeric_limits<int64_t>::min()};
  for (int64_t value : cases) {
    TRLTextBuffer out;
    out.PutInt(value);
    EXPECT_EQ(out.Str(), std::to_string(value));
  }
}

TEST(TextBuffer, PiecesStayInOrderAsItGrows) {
  TRLTextBuffer out;
  std::string expected;
  for (int i = 0; i < 2000; ++i) {
    out.Put("<hr>");
    out.Put(std::string_view("left:"));
    out.PutInt(i);
    // A piece written in the room reserved for it.
    char *p = out.Reserve(2 + TRLTextBuffer::LongestInt);
    out.Commit(TRLTextBuffer::WriteInt(TRLTextBuffer::Write(p, ";w"), i * -1000));
    out.Put('\n');
    expected += "<hr>left:" + std::to_string(i) + ";w" + std::to_string(i * -1000) + "\n";
  }
  EXPECT_EQ(out.Str(), expected);
  EXPECT_EQ(out.Back(), '\n');
  out.Clear();
  EXPECT_TRUE(out.Empty());
  out.Put("x");
  EXPECT_EQ(out.View(), "x");
}
