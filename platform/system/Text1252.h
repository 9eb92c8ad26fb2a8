// Text is 8-bit code page 1252 inside the system; these routines convert it to
// and from Unicode at the edges (XML, UTF-8 drivers, font look-up).
#pragma once

#include <string>
#include <string_view>

namespace Text1252 {

// The Unicode character of a byte. The five bytes that code page 1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same value.
char32_t ToUnicode(unsigned char byte);

// The byte of a Unicode character, or -1 when code page 1252 cannot hold it.
int FromUnicode(char32_t ch);

std::string ToUtf8(std::string_view text);

// Characters that code page 1252 cannot hold, and invalid UTF-8 sequences, become "?".
std::string FromUtf8(std::string_view utf8);

bool IsValidUtf8(std::string_view bytes);

// Letter case of one byte over the whole code page: a-z, the accented letters
// of 0xE0-0xFE (not 0xF7), and the pairs 0x8A/0x9A, 0x8C/0x9C, 0x8E/0x9E and
// 0x9F/0xFF. Bytes without a partner in the code page (0xDF, 0xB5) stay.
unsigned char UpperByte(unsigned char byte);
unsigned char LowerByte(unsigned char byte);

// Decodes one UTF-8 sequence at bytes[pos]; advances pos. Returns U+FFFD
// for an invalid sequence, advancing by one byte.
char32_t DecodeUtf8(std::string_view bytes, size_t &pos);
void AppendUtf8(std::string &out, char32_t ch);

} // namespace Text1252
