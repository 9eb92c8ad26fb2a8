// Text conversions that variants use: numbers, currency and dates to text and
// back, with the process-wide format settings. Kept apart so that Variant
// itself only decides which conversion applies.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Variant.h"

namespace VariantText {

// Case-insensitive comparison as the library's SameText.
bool SameText(const std::string &a, const std::string &b);

// Decimal integer (blanks around it, a sign, or "$" and hex digits); false when
// the text is not one or does not fit.
bool TryTextToInt64(const std::string &text, int64_t &value);
// Decimal number with the decimal separator and an optional exponent; blanks around it.
bool TryTextToFloat(const std::string &text, double &value);
// Date, time or both, in the short date format and the time forms.
bool TryTextToDateTime(const std::string &text, TDateTime &value);

// The general number format with the given significant digits: fixed notation,
// or scientific ("1E15", "1.5E-7") when the exponent is out of range.
std::string FloatToText(double value, int precision);
// Up to four decimals, trailing zeros dropped.
std::string CurrencyToText(Currency value);
// The same of an amount scaled by 10,000, with the given decimal separator.
std::string ScaledCurrencyToText(int64_t scaled, char decimalSeparator);
// Short date, then the long time unless the time is exactly midnight.
std::string DateTimeToText(TDateTime value);

} // namespace VariantText
