// The JPEG picture, decoded and encoded through libjpeg. libjpeg's errors
// leave its frames through setjmp/longjmp and are raised afterwards as
// EInvalidGraphic; nothing in here ends the process.
#pragma once

#include <memory>
#include <string>

#include "platform/graphics/Graphics.h"

namespace Jpeg {
// Decodes a JPEG file into a bitmap (grey, RGB, YCbCr and CMYK sources).
void Decode(const std::string &bytes, TBitmap &bitmap);
// Encodes a bitmap as a baseline RGB JPEG file of quality 1 to 100.
std::string Encode(const TBitmap &bitmap, int quality);
} // namespace Jpeg

class TJPEGImage : public TGraphic {
  VLX_CLASS(TJPEGImage, TGraphic)
public:
  TJPEGImage();
  ~TJPEGImage() override;
  int Width() const override;
  int Height() const override;
  // Reads the JPEG file from the position to the end of the stream.
  void LoadFromStream(TStream &stream) override;
  // Writes the file it was read from, or the encoded bitmap it was given.
  void SaveToStream(TStream &stream) const override;
  void Draw(TCanvas &canvas, const TRect &rect) const override;
  // Takes a copy of the bitmap, to be encoded at CompressionQuality.
  using TPersistent::Assign;
  void Assign(const TBitmap &bitmap);
  const TBitmap &Bitmap() const { return *bitmap_; }
  int CompressionQuality = 90;

private:
  std::unique_ptr<TBitmap> bitmap_;
  mutable std::string bytes_;
};
