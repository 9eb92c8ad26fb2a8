// The credential cipher of the authentication file (an additive and
// exclusive-or cipher over the installation's key, with a random start value,
// written as pairs of hexadecimal digits), and the amount in words laid out
// into the four fixed-width lines of a cheque.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Exceptions.h"
#include "platform/script/ScriptLibrary.h"

VLX_DECLARE_EXCEPTION(ECryptKeyError, Exception)

namespace UFormataExtenso {

// Where the key is set: section and key of "vlx.ini" beside the program.
inline constexpr std::string_view CryptKeySection = "Crypt";
inline constexpr std::string_view CryptKeyName = "Key";
// The key that every installation had built in, and still has by default.
inline constexpr std::string_view DefaultCryptKey =
    "Pq7RTbW2XmNv8HcDs0GkYfZ4LwEa9JtUo3VbQe6MxCr1NdSg5KyHu7PzTj2AmWq8FvXc4Lb0 "
    "Rn6GsYe3DkUw9Ht1MaZp5Q";

// The installation's key; raises ECryptKeyError when the setting is empty.
std::string CryptKey();
// The key that the settings file iniFile (a "vlx.ini") gives.
std::string CryptKey(const std::string &iniFile);

// Acao "C" enciphers Texto with a start value drawn from the system's random
// source, "D" deciphers it; any other mode, and an empty Texto, give "".
// Deciphering raises EConvertError for a text that is not cipher text.
std::string Crypt(const std::string &Acao, const std::string &Texto);

// The two directions over a given key (not empty) and start value, which
// Crypt supplies. A text of codes 1 to 255 deciphers to itself. Of a cipher
// text of odd length the last character is ignored.
std::string Encipher(std::string_view plain, std::string_view key, uint8_t start);
std::string Decipher(std::string_view cipher, std::string_view key);

// The amount in words, after its figure ("R$ #,##0.00" in the current
// separators, the words in brackets) when ComValor, cut into four lines of
// Largura characters (65 when 0 or less), each filled up with Preenchimento
// repeated. Text beyond four lines is lost; an empty pattern leaves the lines
// unpadded. The words come through UExtensos::pExtensoValor.
void FormataExtenso(int Largura, double Valor, const std::string &Preenchimento, bool ComValor,
                    std::string &Linha1, std::string &Linha2, std::string &Linha3,
                    std::string &Linha4);

// The script library "UFormataExtenso": FormataExtenso, writing the four lines
// back, and Crypt, which answers an empty value: the credential cipher is not
// for scripts. Registered explicit by RegistraBiblioteca.
const TScriptLibrary &Biblioteca();
void RegistraBiblioteca();

} // namespace UFormataExtenso
