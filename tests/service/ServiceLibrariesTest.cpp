// The service's script libraries as scripts reach them: explicit ones only
// through their uses entry, var arguments written back, Crypt answering empty.
#include <gtest/gtest.h>

#include "service/UExtensos.h"
#include "service/UFormataExtenso.h"
#include "tests/service/ServiceTestTools.h"

namespace {

class ServiceLibraries : public ::testing::Test {
protected:
  void SetUp() override {
    UExtensos::InitializeUnit();
    UExtensos::RegistraBiblioteca();
    UFormataExtenso::RegistraBiblioteca();
  }
  void TearDown() override {
    ScriptLibraries::UnRegisterLibrary(UExtensos::Biblioteca());
    ScriptLibraries::UnRegisterLibrary(UFormataExtenso::Biblioteca());
  }

  std::string Run(const std::string &script) { return ServiceTestTools::RunScript(script); }
};

TEST_F(ServiceLibraries, ExplicitThroughUses) {
  EXPECT_EQ(Run("uses UExtensos;\nfunction Test: Variant; begin Result := ExtensoValor(2.5) end;"),
            "String:Dois Reais, Cinquenta Centavos");
  EXPECT_EQ(Run("uses uextensos;\nfunction Test: Variant; begin "
                "Result := ExtensoCentena('1', cTipoExtensoData) + ExtensoCentena('21', "
                "cTipoExtensoValor) end;"),
            "String:PrimeiroVinte e Hum");
  EXPECT_EQ(Run("function Test: Variant; begin Result := ExtensoValor(1) end;").substr(0, 1), "!");
  EXPECT_EQ(Run("function Test: Variant; begin Result := FormataExtenso end;").substr(0, 1), "!");
}

TEST_F(ServiceLibraries, FormataExtensoWritesBackAndCryptIsEmpty) {
  EXPECT_EQ(
      Run("uses UFormataExtenso;\nvar a, b, c, d: string;\n"
          "function Test: Variant; begin FormataExtenso(20, 1.5, '*', False, a, b, c, d);\n"
          "Result := a + '|' + b + '|' + c + '|' + d end;"),
      "String:Hum Real, Cinquenta |Centavos************|********************|********************");
  EXPECT_EQ(Run("uses UFormataExtenso;\nfunction Test: Variant; begin "
                "Result := Crypt('D', '0102') end;"),
            "Empty:");
}

} // namespace
