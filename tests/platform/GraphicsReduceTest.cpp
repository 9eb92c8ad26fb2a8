// The reduction of pictures to 8 bits per pixel and the 8-bit bitmap files
// that hold them: few colours kept exactly, more mapped to the nearest colour
// of the fixed palette, and files that read back to the same pixels.
#include <gtest/gtest.h>

#include <set>

#include "platform/graphics/Graphics.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/system/Streams.h"

using namespace ImageCodecs;

namespace {

uint32_t Le32(const std::string &s, size_t at) {
  uint32_t v;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}

int Distance(uint32_t a, uint32_t b) {
  int d = 0;
  for (int shift : {0, 8, 16}) {
    int c = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
    d += c * c;
  }
  return d;
}

std::string Saved(const TIndexedImage &image) {
  TMemoryStream s;
  WriteBmp8(s, image);
  return s.AsString();
}

TEST(GraphicsReduce, FewColoursKeepTheirValuesInOrderOfFirstAppearance) {
  // A 5 x 3 part of a wider bitmap, so that rows are taken by the stride.
  TBitmap bitmap(9, 4);
  const uint32_t red = 0xC01020, teal = 0x208080;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 9; ++x)
      bitmap.ScanLine(y)[x] = (x + y) % 3 == 0 ? red : teal;
  // The unused byte of a pixel is no part of its colour.
  bitmap.ScanLine(1)[3] |= 0xFF000000u;
  const TBitmap &pixels = bitmap;
  TIndexedImage image = ReduceTo8Bits(5, 3, pixels.ScanLine(1) + 2, bitmap.Width());
  ASSERT_EQ(image.Width, 5);
  ASSERT_EQ(image.Height, 3);
  ASSERT_EQ(image.Palette.size(), 256u);
  // (2, 1) comes first and is red.
  EXPECT_EQ(image.Palette[0], red);
  EXPECT_EQ(image.Palette[1], teal);
  for (size_t i = 2; i < 256; ++i)
    EXPECT_EQ(image.Palette[i], 0u) << i;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(image.Palette[image.Indices[y * 5 + x]], bitmap.ScanLine(y + 1)[x + 2] & 0xFFFFFF)
          << x << "," << y;

  // The file: header, whole palette, rows padded to four bytes, bottom up.
  std::string file = Saved(image);
  const uint32_t stride = 8, offBits = 14 + 40 + 1024;
  ASSERT_EQ(file.size(), offBits + stride * 3);
  EXPECT_EQ(file.substr(0, 2), "BM");
  EXPECT_EQ(Le32(file, 2), file.size());
  EXPECT_EQ(Le32(file, 10), offBits);
  EXPECT_EQ(Le32(file, 14), 40u);
  EXPECT_EQ(Le32(file, 18), 5u);
  EXPECT_EQ(Le32(file, 22), 3u);
  EXPECT_EQ(Le32(file, 26), 1u | 8u << 16); // one plane, 8 bits
  EXPECT_EQ(Le32(file, 34), stride * 3);
  EXPECT_EQ(Le32(file, 46), 256u);
  EXPECT_EQ(Le32(file, 54), red);
  EXPECT_EQ(uint8_t(file[offBits]), image.Indices[2 * 5]); // bottom row first
  TBytesStream in(file);
  TImage back = ReadBmp(in);
  ASSERT_EQ(back.Width, 5);
  ASSERT_EQ(back.Height, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(back.Pixels[y * 5 + x], bitmap.ScanLine(y + 1)[x + 2] & 0xFFFFFF);
}

TEST(GraphicsReduce, TheFixedPaletteIsACubeAndGreys) {
  const std::vector<uint32_t> &p = FixedPalette();
  ASSERT_EQ(p.size(), 256u);
  EXPECT_EQ(std::set<uint32_t>(p.begin(), p.end()).size(), 256u);
  EXPECT_EQ(p[0], 0x000000u);
  EXPECT_EQ(p[1], 0x000033u);
  EXPECT_EQ(p[36], 0x330000u);
  EXPECT_EQ(p[215], 0xFFFFFFu);
  for (size_t i = 216; i < 256; ++i) {
    EXPECT_EQ(p[i], (p[i] & 0xFF) * 0x010101u) << i;
    if (i > 216) {
      EXPECT_GT(p[i], p[i - 1]);
    }
  }
}

TEST(GraphicsReduce, ExactlyUpTo256ColoursThenTheNearestFixedColour) {
  struct Case {
    int Colours;
    bool Exact;
  };
  for (Case c : {Case{256, true}, Case{257, false}, Case{4096, false}}) {
    int w = 64, h = (c.Colours + w - 1) / w;
    std::vector<uint32_t> pixels(size_t(w) * h);
    for (size_t i = 0; i < pixels.size(); ++i) {
      uint32_t k = uint32_t(i % size_t(c.Colours));
      pixels[i] = (k * 2654435761u) & 0xFFFFFF;
    }
    TIndexedImage image = ReduceTo8Bits(w, h, pixels.data(), w);
    ASSERT_EQ(image.Palette.size(), 256u);
    if (c.Exact) {
      for (size_t i = 0; i < pixels.size(); ++i)
        ASSERT_EQ(image.Palette[image.Indices[i]], pixels[i]) << i;
      continue;
    }
    EXPECT_EQ(image.Palette, FixedPalette()) << c.Colours;
    const std::vector<uint32_t> &p = FixedPalette();
    for (size_t i = 0; i < pixels.size(); ++i) {
      size_t best = 0;
      for (size_t k = 1; k < p.size(); ++k)
        if (Distance(pixels[i], p[k]) < Distance(pixels[i], p[best]))
          best = k;
      ASSERT_EQ(image.Indices[i], best) << std::hex << pixels[i];
    }
    // The same pixels give the same bytes.
    EXPECT_EQ(Saved(ReduceTo8Bits(w, h, pixels.data(), w)), Saved(image));
  }
}

TEST(GraphicsReduce, GreysBetweenTheCubesGreysMapToTheirOwnEntries) {
  // Every grey level: the cube's own six and the forty between them come
  // back exactly; others go to the nearest of the 46.
  std::vector<uint32_t> greys;
  for (int v = 0; v < 256; ++v)
    greys.push_back(uint32_t(v) * 0x010101u);
  greys.push_back(0x102030); // a 257th colour, so the fixed palette is used
  TIndexedImage image = ReduceTo8Bits(int(greys.size()), 1, greys.data(), 0);
  const std::vector<uint32_t> &p = FixedPalette();
  for (int v = 0; v < 256; ++v) {
    int got = int(p[image.Indices[v]] & 0xFF);
    int nearest = 256;
    for (uint32_t c : p)
      if (c == (c & 0xFF) * 0x010101u && std::abs(int(c & 0xFF) - v) < std::abs(nearest - v))
        nearest = int(c & 0xFF);
    EXPECT_EQ(got, nearest) << v;
  }
}

} // namespace
