// Fuzzes the JPEG reader (libjpeg behind our error handler and limits): any bytes either load or
// raise EInvalidGraphic, and a picture that loads can be drawn and saved.
#include <cstddef>
#include <cstdint>

#include "platform/graphics/Graphics.h"
#include "platform/graphics/Jpeg.h"
#include "platform/system/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  TBytesStream in(data, static_cast<int64_t>(size));
  TJPEGImage picture;
  try {
    picture.LoadFromStream(in);
  } catch (const EInvalidGraphic &) {
    return 0;
  } catch (const EStreamError &) {
    return 0;
  }
  TBitmap target(8, 8);
  target.Canvas().StretchDraw(Rect(0, 0, 8, 8), picture);
  TMemoryStream out;
  picture.SaveToStream(out);
  return 0;
}
