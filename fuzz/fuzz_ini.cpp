// Fuzzes the INI reader: any bytes parse, every query answers, and writing a
// key back gives a text in which the key reads as written.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/system/IniFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char *>(data), size);
  TIniLines lines(bytes);
  for (const auto &section : lines.Sections())
    for (const auto &key : lines.Keys(section))
      lines.Value(section, key);
  lines.Value("Lang", "ipserv");

  // Round trip: what is written reads back, and the text parses the same again.
  lines.Write("Lang", "type", "x");
  TIniLines again(lines.Bytes());
  if (again.Value("Lang", "type") != std::optional<std::string>("x"))
    __builtin_trap();
  if (again.Bytes() != lines.Bytes())
    __builtin_trap();
  again.EraseSection("Lang");
  if (again.HasSection("Lang"))
    __builtin_trap();
  return 0;
}
