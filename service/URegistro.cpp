// The service's two class registration lists and the platform's standard
// controls.
#include "service/URegistro.h"

#include "engine/RLBarcode.h"
#include "engine/RLReport.h"
#include "engine/RLRichText.h"
#include "platform/core/Classes.h"
#include "platform/data/DBClient.h"
#include "platform/data/ZConnection.h"
#include "platform/data/ZDataset.h"
#include "platform/script/Scripter.h"
#include "platform/streaming/ComponentReader.h"
#include "writers/RLHTMLFilter.h"
#include "writers/RLPDFFilter.h"
#include "writers/RLRichFilter.h"

namespace URegistro {

namespace {

template <class T> const TClassInfo &Real() { return T::StaticClass(); }

} // namespace

const std::vector<TRegistro> &PrimeiraLista() {
  static const std::vector<TRegistro> lista = {
      {"TRLPDFFilter", Real<TRLPDFFilter>},
      {"TRLPDFFilterDocumentInfo", Real<TRLPDFFilterDocumentInfo>},
      {"TRLCustomPrintFilter", Real<TRLCustomPrintFilter>},
      {"TRLPDFFilter", Real<TRLPDFFilter>},
      {"TRLDBImage", Real<TRLDBImage>},
      {"TRLImage", Real<TRLImage>},
      {"TRLReport", Real<TRLReport>},
      {"TRLImage", Real<TRLImage>},
      {"TRLBand", Real<TRLBand>},
      {"TRLDetailGrid", Real<TRLDetailGrid>},
      {"TRLGroup", Real<TRLGroup>},
      {"TRLSubDetail", Real<TRLSubDetail>},
      {"TRLLabel", Real<TRLLabel>},
      {"TRLAngleLabel", Real<TRLAngleLabel>},
      {"TRLDBText", Real<TRLDBText>},
      {"TRLMemo", Real<TRLMemo>},
      {"TRLDBMemo", Real<TRLDBMemo>},
      {"TRLRichText", Real<TRLRichText>},
      {"TRLDBRichText", Real<TRLDBRichText>},
      {"TRLSystemInfo", Real<TRLSystemInfo>},
      {"TRLDraw", Real<TRLDraw>},
      {"TRLPanel", Real<TRLPanel>},
      {"TRLDBResult", Real<TRLDBResult>},
      {"TRLBarcode", Real<TRLBarcode>},
      {"TRLHTMLFilter", Real<TRLHTMLFilter>},
      {"TRLRichFilter", Real<TRLRichFilter>},
      {"TRLDraftFilter", nullptr},
      {"TRLDBBarcode", Real<TRLDBBarcode>},
      {"TRLExpressionParser", Real<TRLExpressionParser>},
      {"TZUpdateSQL", Real<TZUpdateSQL>},
      {"TZAbstractTable", Real<TZAbstractTable>},
      {"TZAbstractDataset", Real<TZAbstractDataset>},
      {"TZReadOnlyQuery", Real<TZReadOnlyQuery>},
      {"TOpenDialog", nullptr},
      {"TSaveDialog", nullptr},
      {"TChart", nullptr},
      {"TDBChart", nullptr},
      {"TZTable", Real<TZTable>},
      {"TDBChart", nullptr},
      {"TDataSource", Real<TDataSource>},
      {"TZQuery", Real<TZQuery>},
      {"TZConnection", Real<TZConnection>},
      {"TDBNavigator", nullptr},
      {"TClientDataSet", Real<TClientDataSet>},
      {"TDBText", nullptr},
      {"TDBEdit", nullptr},
      {"TDBMemo", nullptr},
      {"TDBImage", nullptr},
      {"TDBListBox", nullptr},
      {"TDBComboBox", nullptr},
      {"TDBCheckBox", nullptr},
      {"TDBRadioGroup", nullptr},
      {"TDBLookupListBox", nullptr},
      {"TDBLookupComboBox", nullptr},
      {"TDBRichEdit", nullptr},
      {"TDBGrid", nullptr},
      {"TStatusBar", nullptr},
      {"TIntegerField", Real<TIntegerField>},
      {"TSmallintField", Real<TSmallintField>},
      {"TFloatField", Real<TFloatField>},
      {"TWordField", Real<TWordField>},
      {"TBooleanField", Real<TBooleanField>},
      {"TCurrencyField", Real<TCurrencyField>},
      {"TBCDField", Real<TBCDField>},
      {"TDateField", Real<TDateField>},
      {"TTimeField", Real<TTimeField>},
      {"TDateTimeField", Real<TDateTimeField>},
      {"TBytesField", Real<TBytesField>},
      {"TVarBytesField", Real<TVarBytesField>},
      {"TAutoIncField", Real<TAutoIncField>},
      {"TBlobField", Real<TBlobField>},
      {"TMemoField", Real<TMemoField>},
      {"TBlobField", Real<TBlobField>},
      {"TGraphicField", Real<TGraphicField>},
      {"TWideStringField", Real<TWideStringField>},
      {"TLargeintField", Real<TLargeintField>},
      {"TArrayField", Real<TArrayField>},
      {"TStringField", Real<TStringField>},
      {"TPageControl", nullptr},
      {"TUpDown", nullptr},
      {"TDateTimePicker", nullptr},
      {"TMonthCalendar", nullptr},
      {"TMaskEdit", nullptr},
      {"TCheckListBox", nullptr},
      {"TBotaoActivePage", nullptr, false},
      {"TTabSheet", nullptr},
      {"TCustomClientDataSet", Real<TCustomClientDataSet>},
      {"TZStoredProc", Real<TZStoredProc>},
      {"TatPascalScripter", Real<TatPascalScripter>},
      {"TatScriptDebugger", nullptr},
      {"TatPascalFormScripter", Real<TatPascalFormScripter>},
      {"TPgCSV", nullptr},
      {"TatBasicFormScripter", nullptr},
      {"TRLDraftFilter", nullptr},
  };
  return lista;
}

const std::vector<TRegistro> &SegundaLista() {
  static const std::vector<TRegistro> lista = {
      {"TRLPDFFilter", Real<TRLPDFFilter>},
      {"TRLPDFFilterDocumentInfo", Real<TRLPDFFilterDocumentInfo>},
      {"TRLCustomPrintFilter", Real<TRLCustomPrintFilter>},
      {"TRLPDFFilter", Real<TRLPDFFilter>},
      {"TRLDBImage", Real<TRLDBImage>},
      {"TRLImage", Real<TRLImage>},
      {"TRLReport", Real<TRLReport>},
      {"TRLImage", Real<TRLImage>},
      {"TRLBand", Real<TRLBand>},
      {"TRLDetailGrid", Real<TRLDetailGrid>},
      {"TRLGroup", Real<TRLGroup>},
      {"TRLSubDetail", Real<TRLSubDetail>},
      {"TRLLabel", Real<TRLLabel>},
      {"TRLAngleLabel", Real<TRLAngleLabel>},
      {"TRLDBText", Real<TRLDBText>},
      {"TRLMemo", Real<TRLMemo>},
      {"TRLDBMemo", Real<TRLDBMemo>},
      {"TRLRichText", Real<TRLRichText>},
      {"TRLDBRichText", Real<TRLDBRichText>},
      {"TRLSystemInfo", Real<TRLSystemInfo>},
      {"TRLDraw", Real<TRLDraw>},
      {"TRLPanel", Real<TRLPanel>},
      {"TRLDBResult", Real<TRLDBResult>},
      {"TRLBarcode", Real<TRLBarcode>},
      {"TRLHTMLFilter", Real<TRLHTMLFilter>},
      {"TRLRichFilter", Real<TRLRichFilter>},
      {"TRLDraftFilter", nullptr},
      {"TRLDBBarcode", Real<TRLDBBarcode>},
      {"TRLExpressionParser", Real<TRLExpressionParser>},
      {"TZUpdateSQL", Real<TZUpdateSQL>},
      {"TZAbstractTable", Real<TZAbstractTable>},
      {"TZAbstractDataset", Real<TZAbstractDataset>},
      {"TZReadOnlyQuery", Real<TZReadOnlyQuery>},
      {"TOpenDialog", nullptr},
      {"TSaveDialog", nullptr},
      {"TChart", nullptr},
      {"TDBChart", nullptr},
      {"TZTable", Real<TZTable>},
      {"TDBChart", nullptr},
      {"TDataSource", Real<TDataSource>},
      {"TZQuery", Real<TZQuery>},
      {"TZConnection", Real<TZConnection>},
      {"TDBNavigator", nullptr},
      {"TClientDataSet", Real<TClientDataSet>},
      {"TDBText", nullptr},
      {"TDBEdit", nullptr},
      {"TDBMemo", nullptr},
      {"TDBImage", nullptr},
      {"TDBListBox", nullptr},
      {"TDBComboBox", nullptr},
      {"TDBCheckBox", nullptr},
      {"TDBRadioGroup", nullptr},
      {"TDBLookupListBox", nullptr},
      {"TDBLookupComboBox", nullptr},
      {"TDBRichEdit", nullptr},
      {"TDBGrid", nullptr},
      {"TStatusBar", nullptr},
      {"TIntegerField", Real<TIntegerField>},
      {"TSmallintField", Real<TSmallintField>},
      {"TFloatField", Real<TFloatField>},
      {"TWordField", Real<TWordField>},
      {"TBooleanField", Real<TBooleanField>},
      {"TCurrencyField", Real<TCurrencyField>},
      {"TBCDField", Real<TBCDField>},
      {"TDateField", Real<TDateField>},
      {"TTimeField", Real<TTimeField>},
      {"TDateTimeField", Real<TDateTimeField>},
      {"TBytesField", Real<TBytesField>},
      {"TVarBytesField", Real<TVarBytesField>},
      {"TAutoIncField", Real<TAutoIncField>},
      {"TBlobField", Real<TBlobField>},
      {"TMemoField", Real<TMemoField>},
      {"TBlobField", Real<TBlobField>},
      {"TGraphicField", Real<TGraphicField>},
      {"TWideStringField", Real<TWideStringField>},
      {"TLargeintField", Real<TLargeintField>},
      {"TArrayField", Real<TArrayField>},
      {"TStringField", Real<TStringField>},
      {"TPageControl", nullptr},
      {"TUpDown", nullptr},
      {"TDateTimePicker", nullptr},
      {"TMonthCalendar", nullptr},
      {"TMaskEdit", nullptr},
      {"TTabSheet", nullptr},
      {"TZStoredProc", Real<TZStoredProc>},
      {"TatPascalScripter", Real<TatPascalScripter>},
      {"TatScriptDebugger", nullptr},
      {"TatPascalFormScripter", Real<TatPascalFormScripter>},
      {"TPgCSV", nullptr},
      {"TatBasicFormScripter", nullptr},
      {"TTeeCommander", nullptr},
      {"TFlexCelReport", nullptr},
      {"TXLSAdapter", nullptr},
      {"TExcelAdapter", nullptr},
  };
  return lista;
}

void Registra(const std::vector<TRegistro> &lista) {
  for (const TRegistro &r : lista) {
    if (!r.Construida)
      continue;
    if (r.Classe)
      Classes::RegisterClass(r.Classe());
    else
      ComponentReader::RegisterInertClass(r.Nome);
  }
}

void RegistraControlesPadrao() {
  for (const char *nome : {"TLabel", "TEdit", "TMemo", "TButton", "TBitBtn", "TSpeedButton",
                           "TCheckBox", "TRadioButton", "TListBox", "TComboBox", "TGroupBox",
                           "TRadioGroup", "TPanel", "TImage", "TShape", "TBevel", "TScrollBox"})
    ComponentReader::RegisterInertClass(nome);
}

} // namespace URegistro
