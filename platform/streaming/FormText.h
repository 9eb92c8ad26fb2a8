// The text form of component streams, in which definitions are written and
// read by people:
//
//   object Form1: TForm1                     (inherited / inline; "[3]" after the
//     Caption = 'It''s'#13#10'here'           class gives a child position)
//     Font.Style = [fsBold, fsItalic]
//     SQL.Strings = (
//       'select 1')
//     Data = {0A0B0C}
//     Params = <
//       item [1]
//         Name = 'x'
//       end>
//     Ratio = 1.5  Money = 12.5c  When = 45000.25d  Small = 0.5s  Big = 5000000000
//     object Label1: TLabel
//     end
//   end
//
// The text is UTF-8. Strings hold literal characters and #n character codes
// (Unicode); a string longer than 255 bytes becomes a long string, one holding
// a character outside code page 1252 a wide string. Integers take the smallest
// integer kind; numbers with a point or an exponent are extended floats (the
// one nearest the text, printed as the shortest text that reads back to it),
// with the suffixes s, c and d singles, currency and dates.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/Exceptions.h"
#include "platform/streaming/FormData.h"

// A fault in the text form; the message ends with "on line N".
VLX_DECLARE_EXCEPTION(EParserError, Exception)

namespace FormText {

// Parses one object (with everything inside it); text after its "end" is an error.
TFormObject Parse(std::string_view text);
// The text of an object; Print(Parse(Print(o))) == Print(o).
std::string Print(const TFormObject &object);

} // namespace FormText
