// Fuzzes the text form of definitions: what parses prints, and the print
// parses back to the same print and the same binary stream.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/streaming/FormText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string_view text(reinterpret_cast<const char *>(data), size);
  TFormObject parsed;
  try {
    parsed = FormText::Parse(text);
  } catch (const EParserError &) {
    return 0;
  }
  std::string binary = FormData::WriteResource(parsed);
  std::string printed = FormText::Print(parsed);
  TFormObject again = FormText::Parse(printed);
  if (FormText::Print(again) != printed || FormData::WriteResource(again) != binary)
    __builtin_trap();
  TFormBinaryReader reader(binary.data(), binary.size());
  reader.ReadResourceHeader();
  reader.ReadSignature();
  if (FormText::Print(reader.ReadObject()) != printed || reader.Remaining() != 0)
    __builtin_trap();
  return 0;
}
