// Fuzzes the filter parser and its evaluation on a row of every value kind:
// any text either parses and evaluates or raises a filter or conversion error.
#include <cstddef>
#include <cstdint>

#include "platform/data/DbFilter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  try {
    DbFilter::TFilter f(text);
    auto field = [&](int k) {
      DbFilter::TFilterValue v;
      v.Kind = static_cast<DbFilter::TFilterValue::TKind>(k % 5);
      v.Number = k;
      v.Text = "A" + std::to_string(k);
      return v;
    };
    auto date = [](const std::string &s) -> double {
      if (s.size() != 10)
        throw EConvertError("not a date");
      return 1.0;
    };
    DbFilter::TFilterOptions options;
    f.Matches(field, date, options);
    options.CaseInsensitive = true;
    f.Matches(field, date, options);
  } catch (const EDatabaseError &) {
  } catch (const EConvertError &) {
  }
  return 0;
}
