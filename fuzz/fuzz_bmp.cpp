// Fuzzes the bitmap file reader: any bytes either load or raise
// EInvalidGraphic, and a picture that loads can be drawn and saved.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzPicture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzPicture::LoadDrawSave<TBitmap>(data, size);
}
