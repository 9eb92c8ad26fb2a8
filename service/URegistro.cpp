// The service's two class registration lists and the platform's standard
// controls.
#include "service/URegistro.h"

#include <string_view>

#include "engine/RLBarcode.h"
#include "engine/RLReport.h"
#include "engine/RLRichText.h"
#include "platform/controls/ComCtrls.h"
#include "platform/core/Classes.h"
#include "platform/data/DBClient.h"
#include "platform/data/ZConnection.h"
#include "platform/data/ZDataset.h"
#include "platform/script/Scripter.h"
#include "platform/streaming/ComponentReader.h"
#include "service/ReportScriptLibraries.h"
#include "service/UBotaoActivePage.h"
#include "service/UErro.h"
#include "service/UPergunta.h"
#include "writers/RLHTMLFilter.h"
#include "writers/RLPDFFilter.h"
#include "writers/RLRichFilter.h"

namespace URegistro {

namespace {

// Registers the component classes and script libraries that the runner and the web module name.
// Classes is one table for both, with a bit per list; Lista filters it into a sequence of calls,
// PrimeiraLista and SegundaLista keep the results, and Registra carries the calls out.
// RegistraBibliotecas works the same way straight from the library table. A null pointer differs
// between the two: a class without one is still registered as inert by its name, a library without
// one is skipped.
template <class T> const TClassInfo &Real() { return T::StaticClass(); }

// The designed classes in first-registration order, with the lists that name
// them (1 the runner's, 2 the web module's, 3 both).
struct TClasse {
  TRegistro Registro;
  // Bits tested with &, so 3 is 1 | 2 and matches either list.
  int Listas;
};

// The order of the rows is the order of the calls. The inner braces hold the name and the function
// that gives the class information; the number after them is Listas. Three rows belong to the
// runner alone and four to the web module alone. TPageControl, TTabSheet and TBotaoActivePage name
// registration functions in place of Real, and Registra calls them in the same way.
const std::vector<TClasse> &Classes() {
  static const std::vector<TClasse> classes = {
      {{"TRLPDFFilter", Real<TRLPDFFilter>}, 3},
      {{"TRLPDFFilterDocumentInfo", Real<TRLPDFFilterDocumentInfo>}, 3},
      {{"TRLCustomPrintFilter", Real<TRLCustomPrintFilter>}, 3},
      {{"TRLDBImage", Real<TRLDBImage>}, 3},
      {{"TRLImage", Real<TRLImage>}, 3},
      {{"TRLReport", Real<TRLReport>}, 3},
      {{"TRLBand", Real<TRLBand>}, 3},
      {{"TRLDetailGrid", Real<TRLDetailGrid>}, 3},
      {{"TRLGroup", Real<TRLGroup>}, 3},
      {{"TRLSubDetail", Real<TRLSubDetail>}, 3},
      {{"TRLLabel", Real<TRLLabel>}, 3},
      {{"TRLAngleLabel", Real<TRLAngleLabel>}, 3},
      {{"TRLDBText", Real<TRLDBText>}, 3},
      {{"TRLMemo", Real<TRLMemo>}, 3},
      {{"TRLDBMemo", Real<TRLDBMemo>}, 3},
      {{"TRLRichText", Real<TRLRichText>}, 3},
      {{"TRLDBRichText", Real<TRLDBRichText>}, 3},
      {{"TRLSystemInfo", Real<TRLSystemInfo>}, 3},
      {{"TRLDraw", Real<TRLDraw>}, 3},
      {{"TRLPanel", Real<TRLPanel>}, 3},
      {{"TRLDBResult", Real<TRLDBResult>}, 3},
      {{"TRLBarcode", Real<TRLBarcode>}, 3},
      {{"TRLHTMLFilter", Real<TRLHTMLFilter>}, 3},
      {{"TRLRichFilter", Real<TRLRichFilter>}, 3},
      {{"TRLDraftFilter", nullptr}, 3},
      {{"TRLDBBarcode", Real<TRLDBBarcode>}, 3},
      {{"TRLExpressionParser", Real<TRLExpressionParser>}, 3},
      {{"TZUpdateSQL", Real<TZUpdateSQL>}, 3},
      {{"TZAbstractTable", Real<TZAbstractTable>}, 3},
      {{"TZAbstractDataset", Real<TZAbstractDataset>}, 3},
      {{"TZReadOnlyQuery", Real<TZReadOnlyQuery>}, 3},
      {{"TOpenDialog", nullptr}, 3},
      {{"TSaveDialog", nullptr}, 3},
      {{"TChart", nullptr}, 3},
      {{"TDBChart", nullptr}, 3},
      {{"TZTable", Real<TZTable>}, 3},
      {{"TDataSource", Real<TDataSource>}, 3},
      {{"TZQuery", Real<TZQuery>}, 3},
      {{"TZConnection", Real<TZConnection>}, 3},
      {{"TDBNavigator", nullptr}, 3},
      {{"TClientDataSet", Real<TClientDataSet>}, 3},
      {{"TDBText", nullptr}, 3},
      {{"TDBEdit", nullptr}, 3},
      {{"TDBMemo", nullptr}, 3},
      {{"TDBImage", nullptr}, 3},
      {{"TDBListBox", nullptr}, 3},
      {{"TDBComboBox", nullptr}, 3},
      {{"TDBCheckBox", nullptr}, 3},
      {{"TDBRadioGroup", nullptr}, 3},
      {{"TDBLookupListBox", nullptr}, 3},
      {{"TDBLookupComboBox", nullptr}, 3},
      {{"TDBRichEdit", nullptr}, 3},
      {{"TDBGrid", nullptr}, 3},
      {{"TStatusBar", nullptr}, 3},
      {{"TIntegerField", Real<TIntegerField>}, 3},
      {{"TSmallintField", Real<TSmallintField>}, 3},
      {{"TFloatField", Real<TFloatField>}, 3},
      {{"TWordField", Real<TWordField>}, 3},
      {{"TBooleanField", Real<TBooleanField>}, 3},
      {{"TCurrencyField", Real<TCurrencyField>}, 3},
      {{"TBCDField", Real<TBCDField>}, 3},
      {{"TDateField", Real<TDateField>}, 3},
      {{"TTimeField", Real<TTimeField>}, 3},
      {{"TDateTimeField", Real<TDateTimeField>}, 3},
      {{"TBytesField", Real<TBytesField>}, 3},
      {{"TVarBytesField", Real<TVarBytesField>}, 3},
      {{"TAutoIncField", Real<TAutoIncField>}, 3},
      {{"TBlobField", Real<TBlobField>}, 3},
      {{"TMemoField", Real<TMemoField>}, 3},
      {{"TGraphicField", Real<TGraphicField>}, 3},
      {{"TWideStringField", Real<TWideStringField>}, 3},
      {{"TLargeintField", Real<TLargeintField>}, 3},
      {{"TArrayField", Real<TArrayField>}, 3},
      {{"TStringField", Real<TStringField>}, 3},
      {{"TPageControl", ComCtrls::RegisterPageControl}, 3},
      {{"TUpDown", nullptr}, 3},
      {{"TDateTimePicker", nullptr}, 3},
      {{"TMonthCalendar", nullptr}, 3},
      {{"TMaskEdit", nullptr}, 3},
      {{"TCheckListBox", nullptr}, 1},
      {{"TBotaoActivePage", UBotaoActivePage::RegisterClass}, 1},
      {{"TTabSheet", ComCtrls::RegisterTabSheet}, 3},
      {{"TCustomClientDataSet", Real<TCustomClientDataSet>}, 1},
      {{"TZStoredProc", Real<TZStoredProc>}, 3},
      {{"TatPascalScripter", Real<TatPascalScripter>}, 3},
      {{"TatScriptDebugger", nullptr}, 3},
      {{"TatPascalFormScripter", Real<TatPascalFormScripter>}, 3},
      {{"TPgCSV", nullptr}, 3},
      {{"TatBasicFormScripter", nullptr}, 3},
      {{"TTeeCommander", nullptr}, 2},
      {{"TFlexCelReport", nullptr}, 2},
      {{"TXLSAdapter", nullptr}, 2},
      {{"TExcelAdapter", nullptr}, 2},
  };
  return classes;
}

// The calls of one list: its classes in order, the four it names twice again
// at once.
std::vector<TRegistro> Lista(int lista) {
  // Holds copies of the table's entries, so a list can be extended without changing the table.
  std::vector<TRegistro> chamadas;
  for (const TClasse &c : Classes()) {
    // A row with 2, such as TTeeCommander, gives 2 & 1 = 0 and drops out of list 1; a row with 3
    // gives 1 and stays.
    if (!(c.Listas & lista))
      continue;
    chamadas.push_back(c.Registro);
    // The second copy directly follows the first, before the next row is looked at: TRLImage,
    // TRLImage, TRLReport. The four names carry 3 in the table, so both lists repeat them.
    for (const char *repetida : {"TRLImage", "TRLPDFFilter", "TDBChart", "TBlobField"})
      if (std::string_view(c.Registro.Nome) == repetida)
        chamadas.push_back(c.Registro);
  }
  return chamadas;
}

} // namespace

const std::vector<TRegistro> &PrimeiraLista() {
  // The lambda runs once, on the first call, so the extra entry is added a single time and later
  // calls return the finished list.
  static const std::vector<TRegistro> lista = [] {
    std::vector<TRegistro> l = Lista(1);
    // A second entry for this class, at the very end and not next to the first, which is why it
    // isn't among the repeated names in Lista.
    l.push_back({"TRLDraftFilter", nullptr});
    return l;
  }();
  return lista;
}

const std::vector<TRegistro> &SegundaLista() {
  static const std::vector<TRegistro> lista = Lista(2);
  return lista;
}

// Goes through the list in order and doesn't remove duplicates, so a repeated entry reaches the
// registration call again. Anyone changing those calls has to reckon with the same class arriving
// more than once.
void Registra(const std::vector<TRegistro> &lista) {
  for (const TRegistro &r : lista) {
    // Passes the entry over entirely: it isn't registered as inert either.
    if (!r.Construida)
      continue;
    // The class information is fetched here and not when the table is built. With a null Classe
    // the name is all there is, and it goes to RegisterInertClass.
    if (r.Classe)
      Classes::RegisterClass(r.Classe());
    else
      ComponentReader::RegisterInertClass(r.Nome);
  }
}

namespace {

// The libraries in first-registration order; the two message dialogs' are in
// the runner's list only.
struct TBiblioteca {
  // Serves the report that Bibliotecas gives; registration works with the library object and
  // doesn't look at this name.
  const char *Nome;
  // Null where there is no library to register.
  const TScriptLibrary &(*Biblioteca)();
  // Rows that leave this out belong to both lists; the rows of UErro and UPergunta set 1.
  int Listas = 3;
};

const std::vector<TBiblioteca> &TabelaBibliotecas() {
  using namespace ReportScriptLibraries;
  // Holds functions, not libraries: taking their addresses runs nothing, and a library is asked
  // for when RegistraBibliotecas reaches its row. Unqualified names come from
  // ReportScriptLibraries.
  static const std::vector<TBiblioteca> tabela = {
      {"TatDBLibrary", nullptr},
      {"TatRLReportLibrary", ReportLibrary},
      {"TatZAbstractRODatasetLibrary", nullptr},
      {"TatUErroLibrary", UErro::Biblioteca, 1},
      {"TatUPerguntaLibrary", UPergunta::Biblioteca, 1},
      {"TatFormsLibrary", nullptr},
      {"TatAppEvntsLibrary", nullptr},
      {"TatComStrsLibrary", nullptr},
      {"TatDateUtilsLibrary", DateUtilsLibrary},
      {"TatDBCGridsLibrary", nullptr},
      {"TatDBCtrlsLibrary", nullptr},
      {"TatGridsLibrary", nullptr},
      {"TatButtonsLibrary", nullptr},
      {"TatPrintersLibrary", nullptr},
      {"TatVarUtilsLibrary", VarUtilsLibrary},
      {"TatDBClientLibrary", nullptr},
      {"TatMidConstLibrary", nullptr},
      {"TatMidasLibrary", nullptr},
      {"TatShellAPILibrary", nullptr},
      {"TatSysUtilsLibrary", SysUtilsLibrary},
      {"TatDBGridsLibrary", nullptr},
      {"TatDialogsLibrary", nullptr},
      {"TatControlsLibrary", nullptr},
      {"TatWindowsLibrary", nullptr},
      {"TatSystemLibrary", SystemLibrary},
      {"TatMapiLibrary", nullptr},
      {"TatTabsLibrary", nullptr},
      {"TatRLParserLibrary", ParserLibrary},
      {"TatcDateTimeLibrary", nullptr},
      {"TatVariantsLibrary", VariantsLibrary},
      {"TatPgCSVLibrary", nullptr},
      {"TatRLUtilsLibrary", UtilsLibrary},
      {"TatRLFeedBackLibrary", nullptr},
      {"TatRLFiltersLibrary", nullptr},
      {"TatRLFindDialogLibrary", nullptr},
      {"TatRLMetaFileLibrary", MetaFileLibrary},
      {"TatRLPreviewLibrary", nullptr},
      {"TatRLPreviewFormLibrary", nullptr},
      {"TatRLPrintDialogLibrary", nullptr},
      {"TatRLPrintersLibrary", nullptr},
      {"TatRLSaveDialogLibrary", nullptr},
      {"TatRLTypesLibrary", nullptr},
      {"TatOutlineLibrary", nullptr},
      {"TatGraphicsLibrary", nullptr},
      {"TatClassesLibrary", ClassesLibrary},
      {"TatExtCtrlsLibrary", nullptr},
      {"TatXLSAdapterLibrary", nullptr},
      {"TatUFlexCelReportLibrary", nullptr},
      {"TatUExcelEditLibrary", nullptr},
      {"TatUCustomFlexCelReportLibrary", nullptr},
      {"TatDBClientActnResLibrary", nullptr},
      {"TatDBClientActnsLibrary", nullptr},
      {"TatZAbstractDatasetLibrary", nullptr},
      {"TattbSysLibrary", nullptr},
  };
  return tabela;
}

} // namespace

// With lista 1 the rows that have a library are registered, in table order; with 2 the two dialog
// libraries stay out, since 1 & 2 is 0. The libraries go in with true here, while InitializeUnit
// of UErro and of UPergunta passes the same library objects with false.
void RegistraBibliotecas(int lista) {
  for (const TBiblioteca &b : TabelaBibliotecas())
    if (b.Biblioteca && (b.Listas & lista))
      ScriptLibraries::RegisterLibrary(b.Biblioteca(), true);
}

// Lists the whole table whatever Listas says, so the dialog libraries appear too. The flag tells
// whether a row has a library: "TatDBLibrary" comes with false, "TatRLReportLibrary" with true.
std::vector<std::pair<std::string, bool>> Bibliotecas() {
  std::vector<std::pair<std::string, bool>> nomes;
  for (const TBiblioteca &b : TabelaBibliotecas())
    nomes.emplace_back(b.Nome, b.Biblioteca != nullptr);
  return nomes;
}

// None of these names stands in the table of Classes, so Registra doesn't cover them and this call
// is needed besides it. They are registered by name alone, without class information, even for
// controls such as TLabel and TMemo that the message dialogs create as real objects.
void RegistraControlesPadrao() {
  for (const char *nome : {"TLabel", "TEdit", "TMemo", "TButton", "TBitBtn", "TSpeedButton",
                           "TCheckBox", "TRadioButton", "TListBox", "TComboBox", "TGroupBox",
                           "TRadioGroup", "TPanel", "TImage", "TShape", "TBevel", "TScrollBox"})
    ComponentReader::RegisterInertClass(nome);
}

} // namespace URegistro
