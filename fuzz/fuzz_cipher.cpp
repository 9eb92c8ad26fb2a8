// Fuzzes the credential cipher: any bytes decipher or raise EConvertError, and
// any text of codes 1 to 255 deciphers to itself from every start value.
#include <cstddef>
#include <cstdint>
#include <string>

#include "service/UFormataExtenso.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace UFormataExtenso;
  std::string bytes(reinterpret_cast<const char *>(data), size);
  try {
    std::string plain = Decipher(bytes, DefaultCryptKey);
    if (!bytes.empty() && plain.size() != bytes.size() / 2 - 1)
      __builtin_trap();
  } catch (const EConvertError &) {
  }

  // A start value alone is no cipher text: the plain text needs a character.
  if (size < 2)
    return 0;
  std::string plain = bytes.substr(1);
  for (char &c : plain)
    if (c == '\0')
      c = '\x01';
  // A key of the input's own bytes as well as the default one.
  std::string key = plain.substr(0, 7);
  for (std::string_view k : {std::string_view(DefaultCryptKey), std::string_view(key)})
    if (Decipher(Encipher(plain, k, data[0]), k) != plain)
      __builtin_trap();
  return 0;
}
