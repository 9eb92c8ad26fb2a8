// The classes a definition may hold: the two registration lists name the
// designed classes in the designed order, and what they register can be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/core/Classes.h"
#include "platform/script/ScriptLibrary.h"
#include "service/URegistro.h"

namespace {

// Holds the class and script library registrations to a fixed design. The names below are the two
// class lists read one after the other with repeats dropped, so a class has its place by its first
// appearance. One test compares the lists with this array, the next registers them and looks the
// classes up by name, and the last does the same kind of check for the script libraries.
// Registration fills global registries, which the lookups then read, so it has to come before
// them.
const char *const Designed[] = {"TRLPDFFilter",
                                "TRLPDFFilterDocumentInfo",
                                "TRLCustomPrintFilter",
                                "TRLDBImage",
                                "TRLImage",
                                "TRLReport",
                                "TRLBand",
                                "TRLDetailGrid",
                                "TRLGroup",
                                "TRLSubDetail",
                                "TRLLabel",
                                "TRLAngleLabel",
                                "TRLDBText",
                                "TRLMemo",
                                "TRLDBMemo",
                                "TRLRichText",
                                "TRLDBRichText",
                                "TRLSystemInfo",
                                "TRLDraw",
                                "TRLPanel",
                                "TRLDBResult",
                                "TRLBarcode",
                                "TRLHTMLFilter",
                                "TRLRichFilter",
                                "TRLDraftFilter",
                                "TRLDBBarcode",
                                "TRLExpressionParser",
                                "TZUpdateSQL",
                                "TZAbstractTable",
                                "TZAbstractDataset",
                                "TZReadOnlyQuery",
                                "TOpenDialog",
                                "TSaveDialog",
                                "TChart",
                                "TDBChart",
                                "TZTable",
                                "TDataSource",
                                "TZQuery",
                                "TZConnection",
                                "TDBNavigator",
                                "TClientDataSet",
                                "TDBText",
                                "TDBEdit",
                                "TDBMemo",
                                "TDBImage",
                                "TDBListBox",
                                "TDBComboBox",
                                "TDBCheckBox",
                                "TDBRadioGroup",
                                "TDBLookupListBox",
                                "TDBLookupComboBox",
                                "TDBRichEdit",
                                "TDBGrid",
                                "TStatusBar",
                                "TIntegerField",
                                "TSmallintField",
                                "TFloatField",
                                "TWordField",
                                "TBooleanField",
                                "TCurrencyField",
                                "TBCDField",
                                "TDateField",
                                "TTimeField",
                                "TDateTimeField",
                                "TBytesField",
                                "TVarBytesField",
                                "TAutoIncField",
                                "TBlobField",
                                "TMemoField",
                                "TGraphicField",
                                "TWideStringField",
                                "TLargeintField",
                                "TArrayField",
                                "TStringField",
                                "TPageControl",
                                "TUpDown",
                                "TDateTimePicker",
                                "TMonthCalendar",
                                "TMaskEdit",
                                "TCheckListBox",
                                "TBotaoActivePage",
                                "TTabSheet",
                                "TCustomClientDataSet",
                                "TZStoredProc",
                                "TatPascalScripter",
                                "TatScriptDebugger",
                                "TatPascalFormScripter",
                                "TPgCSV",
                                "TatBasicFormScripter",
                                "TTeeCommander",
                                "TFlexCelReport",
                                "TXLSAdapter",
                                "TExcelAdapter"};

TEST(RegistrationTest, ListsNameTheDesignedClassesInOrder) {
  // The lists are tables that can be inspected without registering anything, so this test does not
  // depend on the registry's state.
  const auto &first = URegistro::PrimeiraLista();
  const auto &second = URegistro::SegundaLista();
  // Sizes count repeats. Designed has 93 distinct names, and four of them must be missing from the
  // first list, so its 94 entries hold at most 89 different names and some occur more than once.
  EXPECT_EQ(first.size(), 94u);
  EXPECT_EQ(second.size(), 94u);
  // This name is 25th in Designed yet also closes the first list, so it has to stand there at
  // least twice. Dropping the last entry as a duplicate would fail here.
  EXPECT_STREQ(first.back().Nome, "TRLDraftFilter");
  std::vector<std::string> order;
  std::set<std::string> seen;
  // insert() reports whether the name was new, which keeps the first appearance and skips later
  // ones, within a list as well as across the two. A class added to either list therefore also
  // needs its place in Designed.
  for (const auto *list : {&first, &second})
    for (const auto &r : *list)
      if (seen.insert(r.Nome).second)
        order.push_back(r.Nome);
  EXPECT_EQ(order, std::vector<std::string>(std::begin(Designed), std::end(Designed)));
  // Taking the name as a string_view makes the comparison one of characters, not of pointers.
  auto in = [](const std::vector<URegistro::TRegistro> &list, std::string_view name) {
    return std::any_of(list.begin(), list.end(), [&](const auto &r) { return r.Nome == name; });
  };
  // Merging the lists hides which of them a name came from, so the classes belonging to just one
  // list are checked apart.
  for (const char *only : {"TCheckListBox", "TBotaoActivePage", "TCustomClientDataSet"})
    EXPECT_TRUE(in(first, only) && !in(second, only)) << only;
  for (const char *only : {"TTeeCommander", "TFlexCelReport", "TXLSAdapter", "TExcelAdapter"})
    EXPECT_TRUE(!in(first, only) && in(second, only)) << only;
}

TEST(RegistrationTest, RegisteredClassesAreFoundAndTheSpreadsheetWriterIsNot) {
  URegistro::Registra(URegistro::PrimeiraLista());
  URegistro::Registra(URegistro::SegundaLista());
  // Registering a list again must leave the classes findable; the first two calls already overlap,
  // as the lists share most names.
  URegistro::Registra(URegistro::SegundaLista());
  URegistro::RegistraControlesPadrao();
  for (const auto *list : {&URegistro::PrimeiraLista(), &URegistro::SegundaLista()})
    for (const auto &r : *list) {
      // Entries marked as not built are passed over, so nothing is claimed here about looking them
      // up.
      if (!r.Construida)
        continue;
      // Fatal when null, because the checks below go through the pointer.
      const TClassInfo *info = Classes::GetClass(r.Nome);
      ASSERT_NE(info, nullptr) << r.Nome;
      // An entry with a class function must resolve to that very class description, compared by
      // address, even after later registrations of the same name. An entry without one must have
      // been given an inert class.
      if (r.Classe)
        EXPECT_EQ(info, &r.Classe()) << r.Nome;
      else
        EXPECT_TRUE(info->Inert()) << r.Nome;
    }
  EXPECT_FALSE(Classes::GetClass("TRLXLSFilter"));
  // The report class must keep its working implementation after all the registrations, not an
  // inert one.
  EXPECT_TRUE(Classes::GetClass("TRLReport") && !Classes::GetClass("TRLReport")->Inert());
  // TBitBtn and TScrollBox are in neither list, as Designed shows, so they come from
  // RegistraControlesPadrao.
  for (const char *inert : {"TChart", "TDBGrid", "TBitBtn", "TScrollBox", "TRLDraftFilter"})
    EXPECT_TRUE(Classes::GetClass(inert) && Classes::GetClass(inert)->Inert()) << inert;
}

} // namespace

namespace {

TEST(RegistrationTest, LibraryListsInTheDesignedOrder) {
  auto nomes = URegistro::Bibliotecas();
  // Fatal, because the lines below index into the list.
  ASSERT_EQ(nomes.size(), 54u);
  EXPECT_EQ(nomes.front().first, "TatDBLibrary");
  // Checks a place inside the list as well as its two ends, so a shift near the start is noticed.
  EXPECT_EQ(nomes[3].first, "TatUErroLibrary");
  EXPECT_EQ(nomes.back().first, "TattbSysLibrary");
  std::set<std::string> distintos;
  for (const auto &n : nomes)
    distintos.insert(n.first);
  // As many distinct names as entries means that no library is listed twice.
  EXPECT_EQ(distintos.size(), 54u);
  // Both calls are needed before the libraries to load are asked for.
  URegistro::RegistraBibliotecas(1);
  URegistro::RegistraBibliotecas(2);
  // Automatic: loaded without a uses entry.
  auto loaded = ScriptLibraries::LibrariesToLoad({});
  // The list holds pointers to libraries, so they are matched by class name.
  auto has = [&](const char *name) {
    return std::any_of(loaded.begin(), loaded.end(),
                       [&](const TScriptLibrary *l) { return l->ClassName() == name; });
  };
  EXPECT_TRUE(has("TatUErroLibrary") && has("TatUPerguntaLibrary") && has("TatRLReportLibrary") &&
              has("TatSysUtilsLibrary"));
  // A script that names no units must not get this library.
  EXPECT_FALSE(has("TatUExtensosLibrary"));
}

} // namespace
