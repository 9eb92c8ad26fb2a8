// Numbers and dates to text and back in the class library's picture
// languages, with the process-wide format settings (or given ones).
#pragma once

#include <string>
#include <string_view>

#include "platform/core/Exceptions.h"
#include "platform/system/DateTime.h"
#include "platform/system/FormatSettings.h"

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// precision: significant digits (1 to 18). digits: for ffGeneral and
// ffExponent the least number of exponent digits (0 to 4), for the others the
// number of decimals (0 to 18). Halves round away from zero.
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                        const TFormatSettings &settings = FormatSettings);
// The general format with 15 significant digits.
std::string FloatToStr(double value, const TFormatSettings &settings = FormatSettings);

// Picture of up to three sections "positive;negative;zero": "0" a digit or a
// zero, "#" a digit when there is one, "." the decimal separator, "," anywhere
// for thousands separators, "E+0", "E-0" (or "e") scientific, text in quotes
// as it stands. An empty picture gives FloatToStr.
std::string FormatFloat(std::string_view picture, double value,
                        const TFormatSettings &settings = FormatSettings);

// Decimal numbers with the settings' decimal separator: blanks around, an
// optional sign, digits, a fraction, an exponent. Raise EConvertError
// "'<s>' is not a valid floating point value".
double StrToFloat(std::string_view s, const TFormatSettings &settings = FormatSettings);
double StrToFloatDef(std::string_view s, double def,
                     const TFormatSettings &settings = FormatSettings);
bool TryStrToFloat(std::string_view s, double &value,
                   const TFormatSettings &settings = FormatSettings);

// Picture letters, in any case: d dd ddd dddd ddddd dddddd, m mm mmm mmmm (m
// after h is minutes), yy yyyy, h hh (12-hour with am/pm, a/p or ampm), n nn,
// s ss, z zzz, t tt, c, "/" and ":" as the separators, text in quotes as it
// stands. An empty picture is "c": short date, and the long time unless it is
// midnight.
std::string FormatDateTime(std::string_view picture, TDateTime value,
                           const TFormatSettings &settings = FormatSettings);
std::string DateToStr(TDateTime value, const TFormatSettings &settings = FormatSettings);
std::string TimeToStr(TDateTime value, const TFormatSettings &settings = FormatSettings);
std::string DateTimeToStr(TDateTime value, const TFormatSettings &settings = FormatSettings);

// Dates are read as two or three numbers with the date separator, in the order
// of the short date format; without a year the current one; two-digit years
// within the settings' century window. Times as hours, minutes, seconds and
// milliseconds with an AM or PM before or after. Raise EConvertError
// "'<s>' is not a valid date", "... valid time", "... valid date and time".
TDateTime StrToDate(std::string_view s, const TFormatSettings &settings = FormatSettings);
TDateTime StrToTime(std::string_view s, const TFormatSettings &settings = FormatSettings);
TDateTime StrToDateTime(std::string_view s, const TFormatSettings &settings = FormatSettings);
bool TryStrToDate(std::string_view s, TDateTime &value,
                  const TFormatSettings &settings = FormatSettings);
bool TryStrToTime(std::string_view s, TDateTime &value,
                  const TFormatSettings &settings = FormatSettings);
bool TryStrToDateTime(std::string_view s, TDateTime &value,
                      const TFormatSettings &settings = FormatSettings);
