// Fuzzes the :NAME scanner: occurrences lie inside the statement, in order,
// each starting with ':', and rewriting with the names themselves gives the
// statement back.
#include <cstddef>
#include <cstdint>

#include "platform/data/SqlParams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string sql(reinterpret_cast<const char *>(data), size);
  SqlParams::TScan scan = SqlParams::Scan(sql);
  size_t last = 0;
  for (const auto &o : scan.Occurrences) {
    if (o.Start < last || o.Start + o.Length > sql.size() || sql[o.Start] != ':' || o.Index < 0 ||
        static_cast<size_t>(o.Index) >= scan.Names.size())
      __builtin_trap();
    last = o.Start + o.Length;
  }
  std::string back = SqlParams::Rewrite(sql, scan, [&](int k) {
    const auto &o = scan.Occurrences[static_cast<size_t>(k)];
    return sql.substr(o.Start, o.Length);
  });
  if (back != sql)
    __builtin_trap();
  return 0;
}
