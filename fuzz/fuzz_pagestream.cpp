// Fuzzes the page-stream reader: any bytes either load or raise one of the
// system's exceptions; a page that loads writes a stream that loads back to the
// same bytes, and its objects copy, move, scale and expand their texts.
#include <cstddef>
#include <cstdint>

#include "pagemodel/RLMetaFile.h"
#include "platform/system/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  TBytesStream in(data, static_cast<int64_t>(size));
  TRLGraphicSurface page;
  try {
    page.LoadFromStream(in);
  } catch (const Exception &) {
    if (page.ObjectCount() != 0 || page.Macros().Count() != 0)
      __builtin_trap();
    return 0;
  }
  TMemoryStream out;
  page.SaveToStream(out);
  std::string bytes = out.AsString();
  TBytesStream again(bytes);
  TRLGraphicSurface back;
  back.LoadFromStream(again);
  TMemoryStream out2;
  back.SaveToStream(out2);
  if (out2.AsString() != bytes)
    __builtin_trap();

  TRLGraphicSurface copy;
  try {
    copy.DrawSurface(3, -4, page);
  } catch (const Exception &) {
    // a font index outside the page's face names is an error of the page
  }
  for (int i = 0; i < copy.ObjectCount(); ++i) {
    copy.Objects(i)->Inflate(0.5, 2);
    if (auto *text = dynamic_cast<TRLTextObject *>(copy.Objects(i)))
      text->DisplayText();
  }
  int row;
  page.FindFreeRow(page.Height, row);
  return 0;
}
