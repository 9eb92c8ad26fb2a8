// String routines of the run-time library over code page 1252 text: letter
// case, comparison, trimming, quoting and whole-number conversion.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Exceptions.h"

// Letter case of a-z only, as the library's plain routines do.
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// Letter case over the whole code page (accented letters included).
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);

// Comparisons answer below, equal to or above zero. CompareStr compares bytes;
// CompareText ignores the case of a-z; the Ansi forms ignore the case of every
// letter of the code page.
int CompareStr(std::string_view a, std::string_view b);
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
int AnsiCompareStr(std::string_view a, std::string_view b);
int AnsiCompareText(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);

// Blanks and control characters (bytes up to 0x20) removed from the ends.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

// s between quote characters, quotes inside doubled.
std::string AnsiQuotedStr(std::string_view s, char quote);
std::string QuotedStr(std::string_view s);
// Reads a quoted text starting at s[pos] (which holds the quote): doubled
// quotes become one, the text ends at the closing quote or the end of s.
// pos moves past what was read. Without a quote at pos it returns empty.
std::string AnsiExtractQuotedStr(std::string_view s, size_t &pos, char quote);

std::string IntToStr(int64_t value);

// Whole numbers as the library reads them: leading blanks, an optional sign,
// decimal digits or hexadecimal after "$", "0x" or "x"; nothing may follow.
// Raise EConvertError "'<s>' is not a valid integer value".
int32_t StrToInt(std::string_view s);
int64_t StrToInt64(std::string_view s);
int32_t StrToIntDef(std::string_view s, int32_t def);
int64_t StrToInt64Def(std::string_view s, int64_t def);
bool TryStrToInt(std::string_view s, int32_t &value);
bool TryStrToInt64(std::string_view s, int64_t &value);

namespace Strings {

// The value of a hexadecimal digit of either case; -1 for any other byte.
int HexDigitValue(char c);

} // namespace Strings
