// Text conversions of variants, over the format routines and the
// process-wide format settings of the system layer.
#include "platform/core/VariantText.h"

#include <cstdio>

#include "platform/system/Format.h"
#include "platform/system/Strings.h"

namespace VariantText {

bool SameText(const std::string &a, const std::string &b) { return ::SameText(a, b); }

bool TryTextToInt64(const std::string &text, int64_t &value) { return TryStrToInt64(text, value); }

bool TryTextToFloat(const std::string &text, double &value) { return TryStrToFloat(text, value); }

bool TryTextToDateTime(const std::string &text, TDateTime &value) {
  return TryStrToDateTime(text, value);
}

std::string FloatToText(double value, int precision) {
  return FloatToStrF(value, ffGeneral, precision, 0);
}

std::string CurrencyToText(Currency value) {
  return ScaledCurrencyToText(value.Scaled, FormatSettings.DecimalSeparator);
}

std::string ScaledCurrencyToText(int64_t scaled, char decimalSeparator) {
  // From the scaled integer, so that no digit is lost to a double.
  uint64_t magnitude =
      scaled < 0 ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
  std::string out = scaled < 0 ? "-" : "";
  out += std::to_string(magnitude / 10000);
  unsigned frac = static_cast<unsigned>(magnitude % 10000);
  if (frac) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04u", frac);
    std::string f(buf);
    while (f.back() == '0')
      f.pop_back();
    out += decimalSeparator;
    out += f;
  }
  return out;
}

std::string DateTimeToText(TDateTime value) { return DateTimeToStr(value); }

} // namespace VariantText
