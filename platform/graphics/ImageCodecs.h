// Readers and writers of the bitmap and icon file formats. Every size and
// count is checked against the bytes that are left, and absurd dimensions are
// refused with EInvalidGraphic before anything is allocated for them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TStream;

namespace ImageCodecs {

// Largest side and pixel count a picture may have.
constexpr int MaxSide = 32768;
constexpr int64_t MaxPixels = int64_t(1) << 26;

// A decoded picture: rows top to bottom, pixels as 0x00RRGGBB words; Mask,
// when not empty, is true where the picture is transparent.
struct TImage {
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Pixels;
  std::vector<bool> Mask;
};

// Raises EInvalidGraphic unless width x height is a picture we accept.
void CheckDimensions(int64_t width, int64_t height);

// A bitmap file from the stream's position ("BM" header, info header,
// palette, pixels); the stream is left after the pixels.
TImage ReadBmp(TStream &stream);
// A 32-bit bitmap file, rows bottom up, 96 dots per inch.
void WriteBmp(TStream &stream, int width, int height, const uint32_t *pixels);

// A picture of at most 256 colours: one palette index per pixel, rows top to
// bottom, and a palette of 256 0x00RRGGBB words.
struct TIndexedImage {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Indices;
  std::vector<uint32_t> Palette;
};

// The colours of the fixed palette that pictures of more than 256 colours
// are mapped to: a 6 x 6 x 6 cube, then 40 greys between its own.
const std::vector<uint32_t> &FixedPalette();
// Reduces width x height pixels (0x00RRGGBB words, rows top to bottom, row r
// at pixels + r * stride) to 8 bits per pixel. A picture of at most 256
// colours keeps them exactly, its palette in order of first appearance and
// the rest of it black; any other maps each pixel to the nearest colour of
// the fixed palette. The same pixels always give the same result.
TIndexedImage ReduceTo8Bits(int width, int height, const uint32_t *pixels, int64_t stride);
// An 8-bit bitmap file of the picture with its whole palette, rows bottom up,
// 96 dots per inch.
void WriteBmp8(TStream &stream, const TIndexedImage &image);

// An icon file from the stream's position; its first image is decoded. When
// fileBytes is given it receives the icon file's bytes.
TImage ReadIco(TStream &stream, std::string *fileBytes);
// An icon file of one 32-bit image with its mask.
void WriteIco(TStream &stream, const TImage &image);

} // namespace ImageCodecs
