// Fuzzes the rich text renderer, which prints database content: any source
// must draw on a page surface and measure without raising, crashing or
// looping, and never draw more runs than it has characters.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/RLRichText.h"
#include "pagemodel/RLMetaFile.h"
#include "pagemodel/RLUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string source(reinterpret_cast<const char *>(data), size);
  for (bool wordWrap : {true, false}) {
    TFont start;
    start.SetName("Arial");
    start.SetSize(10);
    TRLGraphicSurface surface;
    surface.Font.Assign(start);
    TPoint extent;
    RLRichText::RenderRichText(source, surface, Rect(10, 10, 90, 20), wordWrap, extent);
    if (static_cast<size_t>(surface.ObjectCount()) > size)
      __builtin_trap();
    TPoint measured;
    RLUtils::ScratchBitmap().Canvas().Font.Assign(start);
    RLRichText::MeasureRichText(source, Rect(10, 10, 90, 20), wordWrap, measured);
    if (!(measured == extent))
      __builtin_trap();
  }
  return 0;
}
