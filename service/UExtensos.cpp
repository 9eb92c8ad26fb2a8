// Amounts and digit groups in words.
#include "service/UExtensos.h"

#include "platform/system/Format.h"

namespace UExtensos {

// Spells amounts of money in Portuguese words. ExtensoValor formats the amount to a text of fixed
// length, slices it into four groups of three digits and the cents, and joins the words that
// ExtensoCentena finds for each. The word tables start at digit 1, so lookups use the digit minus
// one and a zero digit has to be passed over first. FormataExtenso reaches ExtensoValor through
// the pointer here, null until InitializeUnit has run.
std::string (*pExtensoValor)(double Valor) = nullptr;

namespace {

const char *const Unidades[] = {"Hum",  "Dois", "Tres", "Quatro", "Cinco",
                                "Seis", "Sete", "Oito", "Nove"};
const char *const Dezenas[] = {"Dez",      "Vinte",   "Trinta",  "Quarenta", "Cinquenta",
                               "Sessenta", "Setenta", "Oitenta", "Noventa"};
// Starts at eleven, for a ten followed by a digit other than zero; ten itself comes from Dezenas.
const char *const DezADezenove[] = {"Onze",      "Doze",      "Treze",   "Quatorze", "Quinze",
                                    "Dezesseis", "Dezessete", "Dezoito", "Dezenove"};
const char *const Centenas[] = {"Cento",        "Duzentos",   "Trezentos",
                                "Quatrocentos", "Quinhentos", "Seiscentos",
                                "Setecentos",   "Oitocentos", "Novecentos"};

int Digito(char c) {
  if (c < '0' || c > '9')
    throw EConvertError("'" + std::string(1, c) + "' is not a valid integer value");
  return c - '0';
}

std::string Cut(std::string text) {
  if (text.size() > MaxExtensoLength)
    text.resize(MaxExtensoLength);
  return text;
}

// A group of the formatted amount with its singular and plural word.
void AppendGroup(std::string &r, const std::string &group, const char *singular,
                 const char *plural) {
  if (group == "000")
    return;
  if (!r.empty())
    r += ", ";
  r += ExtensoCentena(group, cTipoExtensoValor);
  r += ' ';
  r += group == "001" ? singular : plural;
}

} // namespace

// Words are joined by " e ": "115" gives "Cento", then DezADezenove[4], so "Cento e Quinze". "000"
// gives an empty text.
std::string ExtensoCentena(const std::string &Texto, int Tipo) {
  std::string t = Texto.size() < 3 ? std::string(3 - Texto.size(), '0') + Texto : Texto;
  int a = Digito(t[0]), b = Digito(t[1]), c = Digito(t[2]);
  std::string r;
  if (a > 0)
    r += a == 1 && b == 0 && c == 0 ? "Cem" : Centenas[a - 1];
  if (b > 0) {
    if (a > 0)
      r += " e ";
    r += b == 1 && c > 0 ? DezADezenove[c - 1] : Dezenas[b - 1];
  }
  // After a ten the last digit is already spoken for by DezADezenove.
  if (c > 0 && b != 1) {
    if (a > 0 || b > 0)
      r += " e ";
    // "Primeiro" is for the day 1 alone: "1" is padded to "001" and matches, while "21" gives
    // "Vinte e Hum".
    r += Tipo == cTipoExtensoData && a == 0 && b == 0 && c == 1 ? "Primeiro" : Unidades[c - 1];
  }
  return Cut(r);
}

std::string ExtensoValor(double Valor) {
  // Written as a negation so that NaN, which fails every comparison, also ends here.
  if (!(Valor > 0))
    return std::string();
  // Zeros in the picture force twelve integer digits: 1234.5 becomes "000000001234.50", fifteen
  // characters with the separator.
  std::string texto = FormatFloat("000000000000.00", Valor);
  // Twelve integer digits are all the groups hold; a longer figure would be
  // read from the wrong positions.
  if (texto.size() != 15)
    throw EConvertError("The amount " + FloatToStr(Valor) +
                        " is too large to be written in words (the largest is 999999999999.99)");
  // Position 12, the decimal separator, is skipped.
  std::string bilhoes = texto.substr(0, 3), milhoes = texto.substr(3, 3),
              milhares = texto.substr(6, 3), unidades = texto.substr(9, 3),
              centavos = texto.substr(13, 2);
  std::string r;
  // The plural literal is split because "e" is a hexadecimal digit and would be read as part of
  // the escape \xF5.
  AppendGroup(r, bilhoes, "Bilh\xE3o",
              "Bilh\xF5"
              "es");
  AppendGroup(r, milhoes, "Milh\xE3o",
              "Milh\xF5"
              "es");
  if (milhares != "000") {
    if (!r.empty())
      r += ", ";
    r += ExtensoCentena(milhares, cTipoExtensoValor) + " Mil";
  }
  if (unidades != "000") {
    if (!r.empty())
      r += ", ";
    r += ExtensoCentena(unidades, cTipoExtensoValor);
  }
  if (!r.empty()) {
    // "de" follows round millions and billions: 2,000,000 gives "Dois Milhões de Reais", but
    // 2,000,500 gives "Dois Milhões, Quinhentos Reais".
    r += milhares == "000" && unidades == "000" ? " de " : " ";
    // Only exactly one real is singular; 1,001.00 takes the plural.
    bool umReal = bilhoes == "000" && milhoes == "000" && milhares == "000" && unidades == "001";
    r += umReal ? "Real" : "Reais";
  }
  // With no whole reais the cents stand alone: 0.50 gives "Cinquenta Centavos".
  if (centavos != "00") {
    if (!r.empty())
      r += ", ";
    r += ExtensoCentena(centavos, cTipoExtensoValor);
    r += centavos == "01" ? " Centavo" : " Centavos";
  }
  return Cut(r);
}

void InitializeUnit() { pExtensoValor = &ExtensoValor; }

const TScriptLibrary &Biblioteca() {
  static const TScriptLibrary biblioteca =
      TScriptLibrary("TatUExtensosLibrary", "UExtensos")
          .Function("ExtensoValor", {Param<double>("Valor")}, MemberType<std::string>(),
                    [](TMemberCall &c) { c.Return(ExtensoValor(c.Arg<double>(0))); })
          .Function("ExtensoCentena", {Param<std::string>("Texto"), Param<int>("Tipo")},
                    MemberType<std::string>(),
                    [](TMemberCall &c) {
                      c.Return(ExtensoCentena(c.Arg<std::string>(0), c.Arg<int>(1)));
                    })
          .Constant("cTipoExtensoValor", Variant(cTipoExtensoValor))
          .Constant("cTipoExtensoData", Variant(cTipoExtensoData));
  return biblioteca;
}

void RegistraBiblioteca() { ScriptLibraries::RegisterLibrary(Biblioteca(), false); }

} // namespace UExtensos
