// The body that the picture readers' fuzz targets share: any bytes either load
// or raise EInvalidGraphic (or EStreamError), and a picture that loads can be
// drawn and saved.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/graphics/Graphics.h"
#include "platform/system/Streams.h"

namespace FuzzPicture {

template <class TPicture> int LoadDrawSave(const uint8_t *data, size_t size) {
  TBytesStream in(data, static_cast<int64_t>(size));
  TPicture picture;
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

} // namespace FuzzPicture
