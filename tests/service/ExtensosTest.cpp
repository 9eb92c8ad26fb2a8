// Amounts and digit groups in words, and the four amount lines of a cheque.
#include <gtest/gtest.h>

#include "platform/system/FormatSettings.h"
#include "service/UExtensos.h"
#include "service/UFormataExtenso.h"
#include "tests/TestTools.h"

namespace {

using UExtensos::ExtensoCentena;
using UExtensos::ExtensoValor;

// Checks three layers of writing money in Portuguese words: a whole amount, a single group of up
// to three digits, and an amount spread over the four fixed-width lines of a cheque. Tables of
// inputs drive the first and third tests, while the cheque tests go through a fixture whose helper
// calls FormataExtenso and hands the four lines back as a vector. The cheque figure is formatted
// with the global FormatSettings, so the fixture puts the defaults back after a test that switches
// to Brazilian separators.
TEST(ExtensoTest, AmountsInWords) {
  // Words come out in single-byte Latin-1, and the literals with \xF5 are split because the
  // following "e" is a hexadecimal digit and would be read as part of the escape. Amounts are
  // rounded to cents first: 0.004 becomes nothing and gives no words, and 0.125 goes up to 13
  // cents.
  const struct {
    double valor;
    const char *texto;
  } cases[] = {
      {1, "Hum Real"},
      {2.5, "Dois Reais, Cinquenta Centavos"},
      {0.01, "Hum Centavo"},
      {100, "Cem Reais"},
      {101, "Cento e Hum Reais"},
      {115, "Cento e Quinze Reais"},
      {1000, "Hum Mil Reais"},
      {1000000, "Hum Milh\xE3o de Reais"},
      {2500000, "Dois Milh\xF5"
                "es, Quinhentos Mil Reais"},
      {1234567.89, "Hum Milh\xE3o, Duzentos e Trinta e Quatro Mil, Quinhentos e Sessenta e Sete "
                   "Reais, Oitenta e Nove Centavos"},
      {0.004, ""},
      {-5, ""},
      {-0.0, ""},
      {0.125, "Treze Centavos"},
      {1001, "Hum Mil, Hum Reais"},
      {2000001, "Dois Milh\xF5"
                "es, Hum Reais"},
      {1000000000, "Hum Bilh\xE3o de Reais"},
      {999999999999.99,
       "Novecentos e Noventa e Nove Bilh\xF5"
       "es, Novecentos e Noventa e Nove Milh\xF5"
       "es, Novecentos e Noventa e Nove Mil, Novecentos e Noventa e Nove Reais, Noventa e "
       "Nove Centavos"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ExtensoValor(c.valor), c.texto) << c.valor;
}

TEST(ExtensoTest, OneTrillionAndMoreRaise) {
  // The limit applies after rounding to cents: 999999999999.996 becomes one trillion and raises,
  // whereas 999999999999.99 in the test above still has words.
  for (double valor : {1e12, 999999999999.996, 1e14, 1e20}) {
    try {
      ExtensoValor(valor);
      ADD_FAILURE() << valor << " gave words";
    } catch (const EConvertError &e) {
      EXPECT_NE(e.Message.find("is too large to be written in words"), std::string::npos)
          << e.Message;
    }
  }
}

TEST(ExtensoTest, DigitGroups) {
  // The type matters for a lone "1", which is "Primeiro" in a date and "Hum" in a value; 21 and
  // 101 end in "Hum" even in a date. Digits past the third are ignored, so "1234" reads as 123.
  const struct {
    const char *texto;
    int tipo;
    const char *extenso;
  } cases[] = {
      {"1", UExtensos::cTipoExtensoData, "Primeiro"},
      {"1", UExtensos::cTipoExtensoValor, "Hum"},
      {"21", UExtensos::cTipoExtensoData, "Vinte e Hum"},
      {"0", UExtensos::cTipoExtensoValor, ""},
      {"000", UExtensos::cTipoExtensoValor, ""},
      {"1234", UExtensos::cTipoExtensoValor, "Cento e Vinte e Tres"},
      {"110", UExtensos::cTipoExtensoValor, "Cento e Dez"},
      {"919", UExtensos::cTipoExtensoValor, "Novecentos e Dezenove"},
      {"101", UExtensos::cTipoExtensoData, "Cento e Hum"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ExtensoCentena(c.texto, c.tipo), c.extenso) << c.texto;
  // Anything but a digit raises, a leading blank included.
  EXPECT_THROW(ExtensoCentena("1x", 0), EConvertError);
  EXPECT_THROW(ExtensoCentena(" 12", 0), EConvertError);
}

class FormataExtensoTest : public ::testing::Test {
protected:
  void SetUp() override { UExtensos::InitializeUnit(); }
  void TearDown() override { FormatSettings = TFormatSettings(); }

  std::vector<std::string> Linhas(int largura, double valor, const std::string &padrao,
                                  bool comValor) {
    // The old contents show that all four lines are overwritten, even one that ends up empty.
    std::vector<std::string> l(4, "old");
    UFormataExtenso::FormataExtenso(largura, valor, padrao, comValor, l[0], l[1], l[2], l[3]);
    return l;
  }
};

TEST_F(FormataExtensoTest, LinesCutAndFilled) {
  std::string stars20(20, '*');
  // Cutting counts characters, not words: "Hum Real, Cinquenta " is exactly 20 long, and
  // "Centavos" needs 12 stars to fill its line.
  EXPECT_EQ(Linhas(20, 1.5, "*", false),
            (std::vector<std::string>{"Hum Real, Cinquenta ", "Centavos" + std::string(12, '*'),
                                      stars20, stars20}));
  // 65 when the width is 0; the pattern's repeats fill the rest.
  auto l = Linhas(0, 1, "-=", false);
  // 8 letters and 57 pattern characters make 65; 57 is odd, so the last "-=" is cut in half.
  EXPECT_EQ(l[0],
            "Hum Real" + std::string("-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-"));
  EXPECT_EQ(l[3].size(), 65u);
  // A wide line holds the text and the 256 characters of the doubled pattern.
  l = Linhas(300, 1, "*", false);
  EXPECT_EQ(l[0], "Hum Real" + std::string(256, '*'));
  EXPECT_EQ(l[1], std::string(256, '*'));
  // An empty pattern leaves the lines unpadded.
  EXPECT_EQ(Linhas(10, 2.5, "", false),
            (std::vector<std::string>{"Dois Reais", ", Cinquent", "a Centavos", ""}));
  // Text beyond the fourth line is lost.
  l = Linhas(5, 1234567.89, "#", false);
  // Slices of five are "Hum M", "ilh\xE3o", ", Duz" and "entos".
  EXPECT_EQ(l[3], "entos");
}

TEST_F(FormataExtensoTest, FigureInCurrentSeparators) {
  std::string texto = "Hum Mil, Duzentos e Trinta e Quatro Reais, Cinquenta Centavos)";
  auto l = Linhas(200, 1234.5, "", true);
  EXPECT_EQ(l[0], "R$ 1,234.50 (" + texto);
  FormatSettings = TestTools::BrazilianFormat();
  l = Linhas(200, 1234.5, "", true);
  EXPECT_EQ(l[0], "R$ 1.234,50 (" + texto);
}

} // namespace
