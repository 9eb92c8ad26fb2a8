// Fuzzes the JPEG reader (libjpeg behind our error handler and limits): any bytes either load or
// raise EInvalidGraphic, and a picture that loads can be drawn and saved.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzPicture.h"
#include "platform/graphics/Jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzPicture::LoadDrawSave<TJPEGImage>(data, size);
}
