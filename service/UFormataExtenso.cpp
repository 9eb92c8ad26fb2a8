// The credential cipher (its key setting and both directions) and the
// amount lines.
#include "service/UFormataExtenso.h"

#include "platform/system/Format.h"
#include "platform/system/IniFiles.h"
#include "platform/system/Process.h"
#include "platform/system/Random.h"
#include "platform/system/Strings.h"
#include "service/UExtensos.h"

namespace UFormataExtenso {

namespace {

// Enciphers and deciphers stored credentials, and lays out an amount in words on four lines. Crypt
// chooses the direction and supplies the key, which CryptKey reads from the settings file again on
// each call. Encipher and Decipher walk through text and key in step with a TKeyCursor, and each
// character's result depends on the cipher value before it. FormataExtenso shares no state with
// the cipher; it needs UExtensos::pExtensoValor to be set beforehand.
const char HexDigits[] = "0123456789ABCDEF";

// The pair at pos; the text itself stays out of the message, since it holds a
// credential that anybody with the key can read.
uint8_t ReadPair(std::string_view cipher, size_t pos) {
  // Reads pos and pos + 1 without a range check; Decipher passes positions whose pair lies inside
  // the text.
  int high = Strings::HexDigitValue(cipher[pos]);
  int low = Strings::HexDigitValue(cipher[pos + 1]);
  if (high < 0 || low < 0)
    throw EConvertError("Invalid cipher text: characters " + std::to_string(pos + 1) + " and " +
                        std::to_string(pos + 2) + " are not hexadecimal digits");
  return static_cast<uint8_t>(high * 16 + low);
}

void AppendPair(std::string &out, unsigned value) {
  out += HexDigits[(value >> 4) & 15];
  out += HexDigits[value & 15];
}

// The key is used cyclically from its first character, one per text character.
class TKeyCursor {
public:
  explicit TKeyCursor(std::string_view key) : key_(key) {}
  // Reads before it advances, so the key must not be empty; Encipher and Decipher refuse an empty
  // one before they make a cursor.
  unsigned Next() {
    unsigned code = static_cast<unsigned char>(key_[pos_]);
    pos_ = pos_ + 1 < key_.size() ? pos_ + 1 : 0;
    return code;
  }

private:
  // A view, not a copy: the key must outlive the cursor.
  std::string_view key_;
  size_t pos_ = 0;
};

} // namespace

// Adds no separator, so the directory has to end in one.
std::string CryptKey() { return CryptKey(GetProgramDir() + "vlx.ini"); }

std::string CryptKey(const std::string &iniFile) {
  TIniFile ini(iniFile);
  std::string key = ini.ReadString(CryptKeySection, CryptKeyName, DefaultCryptKey);
  if (key.empty())
    throw ECryptKeyError("The cipher key (section \"Crypt\", key \"Key\" of vlx.ini) is empty");
  return key;
}

// With the start value 10, the key "B" (66) and the text "A" (65): "0A" is written first, then (10
// + 65) % 255 = 75, 75 ^ 66 = 9, which adds "09". The result is "0A09", two digits for the start
// and two per character.
std::string Encipher(std::string_view plain, std::string_view key, uint8_t start) {
  if (key.empty())
    throw ECryptKeyError("The cipher key is empty");
  std::string out;
  out.reserve(2 + 2 * plain.size());
  unsigned v = start;
  AppendPair(out, v);
  TKeyCursor k(key);
  for (char ch : plain) {
    // The modulus is 255, not 256: stored files depend on it.
    v = ((v + static_cast<unsigned char>(ch)) % 255) ^ k.Next();
    AppendPair(out, v);
  }
  return out;
}

// Undoes Encipher pair by pair. For "0A09" and the key "B": v is 10, w is 9, d is 66 ^ 9 = 75, and
// 75 - 10 gives 65, "A".
std::string Decipher(std::string_view cipher, std::string_view key) {
  if (key.empty())
    throw ECryptKeyError("The cipher key is empty");
  if (cipher.empty())
    return std::string();
  // Clears the lowest bit, which rounds an odd length down: 7 becomes 6.
  size_t length = cipher.size() & ~size_t(1);
  // The start value alone is no cipher text: enciphering never writes it.
  if (length < 4)
    throw EConvertError("Invalid cipher text: it holds no enciphered character");
  unsigned v = ReadPair(cipher, 0);
  std::string out;
  out.reserve(length / 2 - 1);
  TKeyCursor k(key);
  for (size_t p = 2; p + 1 < length; p += 2) {
    unsigned w = ReadPair(cipher, p);
    unsigned d = k.Next() ^ w;
    // The second branch undoes the modulus: from v = 200 the character 100 gave 300 % 255 = 45,
    // and 45 + 255 - 200 is 100 again.
    unsigned code = v < d ? d - v : d + 255 - v;
    // v + 255 wraps to v itself: a computed 0 was the character 255.
    if (code == 0)
      code = 255;
    out += static_cast<char>(code);
    // Carries on with the cipher value, not with d, because Encipher adds the next character to
    // the value after the exclusive-or.
    v = w;
  }
  return out;
}

std::string Crypt(const std::string &Acao, const std::string &Texto) {
  // Returns before the key is read, so an empty text raises nothing even when the key setting is
  // empty.
  if (Texto.empty())
    return std::string();
  if (Acao == "C")
    return Encipher(Texto, CryptKey(), static_cast<uint8_t>(Random(256)));
  if (Acao == "D")
    return Decipher(Texto, CryptKey());
  return std::string();
}

void FormataExtenso(int Largura, double Valor, const std::string &Preenchimento, bool ComValor,
                    std::string &Linha1, std::string &Linha2, std::string &Linha3,
                    std::string &Linha4) {
  if (Largura <= 0)
    Largura = 65;
  const size_t largura = static_cast<size_t>(Largura);
  std::string p = Preenchimento;
  // Doubles the pattern to at least 256 characters, enough to fill lines up to that width.
  while (!p.empty() && p.size() < 256)
    p += p;
  if (!UExtensos::pExtensoValor)
    throw EInvalidOperation("FormataExtenso is called before UExtensos is started");
  std::string t;
  if (ComValor)
    t = FormatFloat("R$ #,##0.00", Valor) + " (";
  t += UExtensos::pExtensoValor(Valor);
  if (ComValor)
    t += ")";
  std::string *linhas[] = {&Linha1, &Linha2, &Linha3, &Linha4};
  // Lines that the text doesn't reach keep this pure filler. With width 10, "*" and the amount 1
  // without its figure, Linha1 becomes "Hum Real**" and the others ten asterisks.
  for (std::string *linha : linhas)
    *linha = p.substr(0, largura);
  Linha1 = (t + p).substr(0, largura);
  // Goes on while text is left beyond the line just written; a text of exactly largura characters
  // needs no second line.
  for (int i = 1; i < 4 && t.size() > largura; ++i) {
    t.erase(0, largura);
    *linhas[i] = (t + p).substr(0, largura);
  }
}

const TScriptLibrary &Biblioteca() {
  static const TScriptLibrary biblioteca =
      TScriptLibrary("TatUFormataExtensoLibrary", "UFormataExtenso")
          .Procedure("FormataExtenso",
                     {Param<int>("Largura"), Param<double>("Valor"),
                      Param<std::string>("Preenchimento"), Param<bool>("ComValor"),
                      VarParam<std::string>("Linha1"), VarParam<std::string>("Linha2"),
                      VarParam<std::string>("Linha3"), VarParam<std::string>("Linha4")},
                     [](TMemberCall &c) {
                       std::string l[4];
                       FormataExtenso(c.Arg<int>(0), c.Arg<double>(1), c.Arg<std::string>(2),
                                      c.Arg<bool>(3), l[0], l[1], l[2], l[3]);
                       // The four lines are arguments 4 to 7 of the script call.
                       for (size_t i = 0; i < 4; ++i)
                         c.SetArg(4 + i, l[i]);
                     })
          .Function("Crypt", {Param<Variant>("Acao"), Param<Variant>("Texto")},
                    MemberType<Variant>(), [](TMemberCall &) {});
  return biblioteca;
}

void RegistraBiblioteca() { ScriptLibraries::RegisterLibrary(Biblioteca(), false); }

} // namespace UFormataExtenso
