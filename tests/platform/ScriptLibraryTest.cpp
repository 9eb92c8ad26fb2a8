// Script libraries through test libraries shaped like the service's: var
// texts written back, a var parameter function, constants, a class with
// one-argument methods, an empty result; explicit, automatic, registered
// twice or both ways, and uses entries naming libraries that are not offered.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ScriptTestForm.h"

namespace {

class ScriptLibrary : public ::testing::Test {
protected:
  void SetUp() override { RegisterScriptTestLibraries(); }
  void TearDown() override { UnRegisterScriptTestLibraries(); }
};

struct Case {
  const char *Declarations;
  const char *Body;
  const char *Expected;
};

TEST_F(ScriptLibrary, RoutinesConstantsAndClasses) {
  const Case cases[] = {
      {"uses TestLib;\nvar a, b, c, d: string;\n", "Fill(5, a, b, c, d); Result := a + b + c + d",
       "String:a5b5c5d5"},
      {"uses TestLib;\nvar n: Integer;\n", "n := 4; Result := Bump(n) + n", "Integer:55"},
      {"uses TestLib;\n", "Result := cTipoA * 10 + cTipoB", "Integer:1"},
      {"uses TestLib;\n", "Result := Crypt('x', 1)", "Empty:"},
      {"uses TestLib;\nvar Box: TObject;\n",
       "Box := TScriptBox.Create; Box.FormShow(W1); Box.FormShow(nil); Box.BSimClick(W1); "
       "Result := 1",
       "Integer:1"},
      {"uses TestLib;\nvar Box: TObject;\n", "Box := TScriptBox.Create; Box.FormShow(1)", "!2"},
      {"uses TestLib;\nvar Box: TObject;\n", "Box := TScriptBox.Create; Box.FormShow", "!2"},
      // explicit: only with its uses entry, named without regard to case
      {"", "Result := cTipoB", "!2:11"},
      {"uses testlib;\n", "Result := cTipoB", "Integer:1"},
      // automatic, registered twice, registered both ways
      {"", "Result := Half(3) + cAuto + cBoth", "Double:11.5"},
      {"uses AutoLib, BothLib;\n", "Result := cAuto + cBoth", "Integer:10"},
      // a library this system does not offer loads nothing
      {"uses NotOffered, TestLib;\n", "Result := cTipoB", "Integer:1"},
      {"uses NotOffered;\n", "Result := NotOfferedRoutine(1)", "!2:11"},
      // the script's own names come before the libraries'
      {"function Half(x: Double): Double; begin Result := x end;\n", "Result := Half(3)",
       "Double:3"},
      // the form's components come before the libraries' names
      {"", "Result := W1.Twice(2) + Twice(2)", "Integer:8"},
  };
  for (const Case &c : cases) {
    TScriptTestForm form;
    EXPECT_EQ(RunTest(form, c.Body, c.Declarations), c.Expected) << c.Declarations << c.Body;
  }
}

TEST_F(ScriptLibrary, EachLibraryLoadsOnceAutomaticWinning) {
  auto loaded = ScriptLibraries::LibrariesToLoad({"AutoLib", "autolib"});
  EXPECT_EQ(std::count(loaded.begin(), loaded.end(), &TestAutoLibrary), 1);
  EXPECT_EQ(std::count(loaded.begin(), loaded.end(), &TestBothLibrary), 1);
  EXPECT_EQ(std::count(loaded.begin(), loaded.end(), &TestExplicitLibrary), 0);
  loaded = ScriptLibraries::LibrariesToLoad({"TESTLIB"});
  EXPECT_EQ(std::count(loaded.begin(), loaded.end(), &TestExplicitLibrary), 1);
  EXPECT_TRUE(ScriptLibraries::IsRegistered("testlib"));
  EXPECT_FALSE(ScriptLibraries::IsRegistered("NotOffered"));
}

} // namespace
