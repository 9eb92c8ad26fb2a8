// Bitmap, icon, JPEG and metafile pictures: round trips through their file
// formats, a hand-made palette bitmap, and damaged files that must raise.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/graphics/Graphics.h"
#include "platform/graphics/Jpeg.h"
#include "platform/system/Streams.h"

namespace {

// Sends pictures through their file formats in memory and checks what comes back, by pixels, by
// size or by the exact bytes. Saved turns a graphic into a string, and a byte stream over such a
// string feeds LoadFromStream. Other inputs are built by hand or read from a fixture, so that the
// readers are also tested on files the writers did not make. The last test damages valid files in
// chosen fields and expects the loaders to raise.
void Fill(TBitmap &bmp) {
  // Pixels get differing values, so swapped rows or columns show up: (2, 3) becomes 80, 150, 50.
  // Widths up to 7 and heights up to 6 keep the channels within a byte; x = 7 would give 280 and
  // spill into the next one.
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x)
      bmp.ScanLine(y)[x] = uint32_t((x * 40) << 16 | (y * 50) << 8 | (x + y) * 10);
}

// Both helpers copy the integer as it lies in memory, so the result is little-endian, as bitmap
// files need, only on a little-endian host.
std::string Le32(uint32_t v) { return std::string(reinterpret_cast<const char *>(&v), 4); }
std::string Le16(uint16_t v) { return std::string(reinterpret_cast<const char *>(&v), 2); }

// A 2 x 2 bitmap with 8 bits per pixel and a 2-colour palette, rows bottom up.
std::string PaletteBmp() {
  // The image size of 8 is two rows of 2 index bytes, both padded to 4. The positive height means
  // bottom-up rows, and the later 2 is the number of palette colours.
  std::string info = Le32(40) + Le32(2) + Le32(2) + Le16(1) + Le16(8) + Le32(0) + Le32(8) +
                     Le32(0) + Le32(0) + Le32(2) + Le32(0);
  // Palette entries are stored blue, green, red, reserved, so index 0 is red and index 1 blue. The
  // explicit lengths keep the zero bytes, which would otherwise end the strings.
  std::string palette = std::string("\x00\x00\xFF\x00", 4) + std::string("\xFF\x00\x00\x00", 4);
  std::string bits = std::string("\x00\x01\x00\x00", 4) + std::string("\x01\x00\x00\x00", 4);
  // The pixel offset is 14 + 40 + 8 = 62, just past the palette, and the whole file is 70 bytes.
  return "BM" + Le32(14 + 40 + 8 + 8) + Le32(0) + Le32(14 + 40 + 8) + info + palette + bits;
}

std::string Saved(const TGraphic &g) {
  TMemoryStream s;
  g.SaveToStream(s);
  return s.AsString();
}

TEST(GraphicsImage, BitmapRoundTripAndPalette) {
  TBitmap bmp(7, 5);
  Fill(bmp);
  std::string file = Saved(bmp);
  ASSERT_EQ(file.substr(0, 2), "BM");
  TBitmap back;
  TBytesStream in(file);
  back.LoadFromStream(in);
  ASSERT_EQ(back.Width(), 7);
  ASSERT_EQ(back.Height(), 5);
  for (int y = 0; y < 5; ++y)
    EXPECT_EQ(std::memcmp(back.ScanLine(y), bmp.ScanLine(y), 7 * 4), 0) << "row " << y;

  TBitmap pal;
  std::string palette = PaletteBmp();
  TBytesStream pin(palette);
  pal.LoadFromStream(pin);
  EXPECT_EQ(pal.ScanLine(1)[0], 0xFF0000u); // bottom row, index 0 = red
  EXPECT_EQ(pal.ScanLine(1)[1], 0x0000FFu);
  // The top row comes second in the file and starts with index 1, blue.
  EXPECT_EQ(pal.ScanLine(0)[0], 0x0000FFu);
}

// Pillow's 2 x 2 24-bit bitmap of red, green / blue, white, with its pixels
// moved to offset 2048 behind zero bytes (Pillow reads it back unchanged).
std::string FarPixelsBmp() {
  TMemoryStream file;
  file.LoadFromFile(std::string(VLX_SOURCE_DIR) + "/tests/fixtures/images/rgb24_2x2_at2048.bmp");
  return file.AsString();
}

TEST(GraphicsImage, BitmapPixelsMayStartFarPastTheHeader) {
  std::string file = FarPixelsBmp();
  // Two rows of 2 x 3 = 6 bytes, padded to 8, make the 16 bytes after the offset.
  ASSERT_EQ(file.size(), 2048u + 16u);
  TBitmap bmp;
  TBytesStream in(file);
  bmp.LoadFromStream(in);
  ASSERT_EQ(bmp.Width(), 2);
  ASSERT_EQ(bmp.Height(), 2);
  EXPECT_EQ(bmp.ScanLine(0)[0], 0xFF0000u);
  EXPECT_EQ(bmp.ScanLine(0)[1], 0x00FF00u);
  EXPECT_EQ(bmp.ScanLine(1)[0], 0x0000FFu);
  EXPECT_EQ(bmp.ScanLine(1)[1], 0xFFFFFFu);
}

TEST(GraphicsImage, IconRoundTripKeepsMask) {
  TIcon icon;
  std::vector<uint32_t> px(16 * 16, 0x336699);
  std::vector<bool> mask(16 * 16, false);
  // Set mask bits mark transparent pixels; index 17 is column 1 of row 1.
  mask[0] = mask[17] = true;
  px[5] = 0xFF0000;
  icon.SetImage(16, 16, px, mask);
  std::string file = Saved(icon);
  TIcon back;
  TBytesStream in(file);
  back.LoadFromStream(in);
  ASSERT_EQ(back.Width(), 16);
  EXPECT_EQ(back.Pixels()[5], 0xFF0000u);
  EXPECT_EQ(back.Pixels()[6], 0x336699u);
  EXPECT_EQ(back.Mask(), mask);
  EXPECT_EQ(Saved(back), file); // the file read is written back as it was

  TBitmap dst(16, 16);
  dst.Canvas().Draw(0, 0, back);
  EXPECT_EQ(dst.Canvas().Pixel(0, 0), clWhite);
  // (0, 0) is masked and leaves the white, while (2, 0) is opaque. PixelToColor swaps red and blue
  // to match what Pixel returns.
  EXPECT_EQ(dst.Canvas().Pixel(2, 0), PixelToColor(0x336699));
}

TEST(GraphicsImage, JpegRoundTrip) {
  TBitmap bmp(32, 24);
  TCanvas &c = bmp.Canvas();
  c.Brush.Color = clRed;
  c.FillRect(Rect(0, 0, 16, 24));
  c.Brush.Color = clBlue;
  c.FillRect(Rect(16, 0, 32, 24));
  TJPEGImage jpeg;
  jpeg.Assign(bmp);
  std::string file = Saved(jpeg);
  ASSERT_EQ(file.substr(0, 2), "\xFF\xD8");
  TJPEGImage back;
  TBytesStream in(file);
  back.LoadFromStream(in);
  ASSERT_EQ(back.Width(), 32);
  ASSERT_EQ(back.Height(), 24);
  // JPEG is lossy, so channels may differ by up to 12. The samples at columns 4 and 28 keep well
  // away from the colour edge at 16, where compression mixes the halves.
  auto near = [](uint32_t a, uint32_t b) {
    for (int s = 0; s < 24; s += 8)
      if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > 12)
        return false;
    return true;
  };
  EXPECT_TRUE(near(back.Bitmap().ScanLine(12)[4], 0xFF0000));
  EXPECT_TRUE(near(back.Bitmap().ScanLine(12)[28], 0x0000FF));
  // A loaded JPEG must be saved as the bytes that were read; encoding the pixels again could
  // change them.
  EXPECT_EQ(Saved(back), file);
}

TEST(GraphicsImage, MetafileKeepsBytesAndDrawsNothing) {
  // An enhanced metafile header whose frame is 2540 x 1270 hundredths of a mm.
  std::string emf(88, '\0');
  auto put = [&](size_t at, uint32_t v) { std::memcpy(&emf[at], &v, 4); };
  put(0, 1);
  put(4, 88);
  // The width is 2640 - 100 = 2540, or one inch, which gives 96 pixels; 1470 - 200 = 1270 gives
  // 48. The nonzero left and top show that differences are used, not the right and bottom alone.
  put(24, 100); // frame left, top, right, bottom
  put(28, 200);
  put(32, 2640);
  put(36, 1470);
  std::memcpy(&emf[40], " EMF", 4);
  TPicture picture;
  TMemoryStream data;
  // Picture data starts with a length byte and the class name, which tells ReadData what kind of
  // graphic to create for the bytes that follow.
  data.WriteValue<uint8_t>(9);
  data.WriteBuffer("TMetafile", 9);
  data.WriteBuffer(emf.data(), int64_t(emf.size()));
  // Writing leaves the position at the end, so the stream must be rewound before reading.
  data.SetPosition(0);
  picture.ReadData(data);
  ASSERT_NE(picture.Graphic(), nullptr);
  EXPECT_EQ(picture.Width(), 96);
  EXPECT_EQ(picture.Height(), 48);
  EXPECT_EQ(Saved(*picture.Graphic()), emf);
  TBitmap dst(8, 8);
  dst.Canvas().StretchDraw(Rect(0, 0, 8, 8), *picture.Graphic());
  EXPECT_EQ(dst.Canvas().Pixel(4, 4), clWhite);

  // A placeable metafile: bounding box 1440 x 720 in units of 1/1440 inch.
  std::string wmf(40, '\0');
  std::memcpy(&wmf[0], "\xD7\xCD\xC6\x9A", 4);
  // The fields are left, top, right, bottom and units per inch: 1440 / 1440 is one inch, 96
  // pixels, and 720 is half of that.
  uint16_t box[] = {0, 0, 1440, 720, 1440};
  std::memcpy(&wmf[6], box, sizeof box);
  TMetafile placeable;
  TBytesStream in(wmf);
  placeable.LoadFromStream(in);
  EXPECT_FALSE(placeable.Enhanced());
  EXPECT_EQ(placeable.Width(), 96);
  EXPECT_EQ(placeable.Height(), 48);
  std::string junkBytes(64, 'j');
  TBytesStream junk(junkBytes);
  EXPECT_THROW(TMetafile().LoadFromStream(junk), EInvalidGraphic);
}

TEST(GraphicsImage, PictureDataRoundTrip) {
  TPicture picture;
  auto bmp = std::make_unique<TBitmap>(3, 2);
  Fill(*bmp);
  // Ownership passes to the picture and bmp is left null, so the pixels have to be filled in
  // before this.
  picture.SetGraphic(std::move(bmp));
  TMemoryStream data;
  picture.WriteData(data);
  data.SetPosition(0);
  TPicture back;
  back.ReadData(data);
  ASSERT_EQ(back.Graphic()->ClassName(), "TBitmap");
  EXPECT_EQ(Saved(*back.Graphic()), Saved(*picture.Graphic()));
}

TEST(GraphicsImage, DamagedFilesRaise) {
  std::string bmp = Saved(TBitmap(4, 4));
  std::string huge = bmp;
  // Byte 18 is the width field, after the 14-byte file header and the 4-byte header size. The size
  // itself is at 14 and the compression at 30, which the next two copies change.
  std::memcpy(&huge[18], "\x00\x00\x01\x00", 4); // width 65536
  std::string badHeader = bmp;
  std::memcpy(&badHeader[14], "\x07\x00\x00\x00", 4);
  std::string rle = bmp;
  rle[30] = 1;
  TIcon icon;
  icon.SetImage(2, 2, std::vector<uint32_t>(4, 0), {});
  std::string ico = Saved(icon);
  // Keeps the reserved and type fields of the icon directory but sets the image count to zero.
  std::string noImages = ico.substr(0, 4) + std::string("\0\0", 2);
  std::string pastEnd = ico;
  // The directory takes 6 bytes, and the image offset sits 12 bytes into the first entry, hence
  // 18. An offset of 65535 lies far beyond this small file.
  std::memcpy(&pastEnd[18], "\xFF\xFF\x00\x00", 4);
  TBitmap small(8, 8);
  TJPEGImage j;
  j.Assign(small);
  std::string jpg = Saved(j);
  std::string hugeJpeg = jpg;
  size_t sof = hugeJpeg.find("\xFF\xC0");
  // Without the marker, the write below would use an offset computed from npos.
  ASSERT_NE(sof, std::string::npos);
  // Marker, segment length and precision take 5 bytes; height and width follow, both set to 65520.
  std::memcpy(&hugeJpeg[sof + 5], "\xFF\xF0\xFF\xF0", 4);

  // The far-pixel cases fail at different points: 2050 bytes leave 2 of the 16 pixel bytes, while
  // 1500 bytes end before the pixel offset is reached.
  struct TCase {
    const char *Name;
    std::string Bytes;
    int Kind; // 0 bitmap, 1 icon, 2 JPEG
  } cases[] = {
      {"empty bitmap file", "", 0},
      {"bitmap truncated in its pixels", bmp.substr(0, bmp.size() - 3), 0},
      {"bitmap truncated in its header", bmp.substr(0, 20), 0},
      {"bitmap cut short of its far pixels", FarPixelsBmp().substr(0, 2050), 0},
      {"bitmap cut short of its pixel offset", FarPixelsBmp().substr(0, 1500), 0},
      {"bitmap of absurd width", huge, 0},
      {"bitmap with unknown header size", badHeader, 0},
      {"bitmap with run-length compression", rle, 0},
      {"not a bitmap", "GIF89a.............................................", 0},
      {"icon without images", noImages, 1},
      {"icon entry past the end", pastEnd, 1},
      {"icon truncated", ico.substr(0, ico.size() - 10), 1},
      {"JPEG truncated", jpg.substr(0, jpg.size() / 2), 2},
      {"JPEG of absurd dimensions", hugeJpeg, 2},
      {"not a JPEG", std::string(64, 'x'), 2},
  };
  for (const auto &c : cases) {
    TBytesStream in(c.Bytes);
    auto load = [&] {
      if (c.Kind == 0)
        TBitmap().LoadFromStream(in);
      else if (c.Kind == 1)
        TIcon().LoadFromStream(in);
      else
        TJPEGImage().LoadFromStream(in);
    };
    // Accepts any class derived from Exception, since the case table does not say which error a
    // given kind of damage raises.
    EXPECT_THROW(load(), Exception) << c.Name;
  }
}

} // namespace
