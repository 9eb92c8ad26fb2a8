// Fuzzes the client dataset's XML data-packet reader: any bytes either give
// a packet whose rows match its columns or raise the reader's error.
#include <cstddef>
#include <cstdint>

#include "platform/data/DataPacket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string bytes(reinterpret_cast<const char *>(data), size);
  try {
    DataPacket::TPacket p = DataPacket::Read(bytes);
    for (const auto &row : p.Rows)
      if (row.size() != p.Columns.size())
        __builtin_trap();
  } catch (const EDatabaseError &) {
  }
  return 0;
}
