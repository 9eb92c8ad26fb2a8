// Fuzzes the UTF-8 to code page 1252 conversion used at every text edge.
#include <cstddef>
#include <cstdint>

#include "platform/system/Text1252.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char *>(data), size);
  std::string text = Text1252::FromUtf8(bytes);
  if (Text1252::FromUtf8(Text1252::ToUtf8(text)) != text)
    __builtin_trap();
  Text1252::IsValidUtf8(bytes);
  return 0;
}
