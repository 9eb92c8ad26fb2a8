// Edit masks of the class library, as far as formatting a value with one:
// literals of the mask are put in place around the value's characters.
#pragma once

#include <string>
#include <string_view>

#include "platform/system/FormatSettings.h"

// The mask is "picture;save;blank". In the picture L l A a C c 0 9 # each
// stand for one character of the value, "/" and ":" for the settings' date and
// time separators, "\" makes the next character literal, "!" fills from the
// right, ">" "<" set letter case while typing (formatting leaves case alone),
// and any other character is a literal. With save "0" the value holds only the
// characters and the literals are inserted; otherwise the value already holds
// the literals and each stretch between them is padded to the width the mask
// gives it. Missing characters become blanks.
std::string FormatMaskText(std::string_view editMask, std::string_view value,
                           const TFormatSettings &settings = FormatSettings);
