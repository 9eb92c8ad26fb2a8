// The definition's scripts as the runner runs them: the form scripters' main
// blocks in component order, once the datasets are open with the request's
// parameters bound; twice over for a form without a report outside report
// mode; and a script that fails in a band's BeforePrint, which leaves no
// document behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/data/ZDataset.h"
#include "tests/service/RunnerTestTools.h"

namespace {

namespace fs = std::filesystem;
using RunnerTestTools::ReportText;

// What a script can see of a query through published properties alone.
class TRunProbe : public TComponent {
  VLX_CLASS(TRunProbe, TComponent)
public:
  explicit TRunProbe(TComponent *owner) : TComponent(owner) {}
  TComponentRef<TZReadOnlyQuery> Query;
  std::string Log;
  bool Open() const { return Query && Query->Active(); }
  std::string Bound() const { return Query ? Query->ParamByName("NOME")->AsString() : ""; }
};

const TClassInfo &TRunProbe::StaticClass() {
  static const TClassInfo info = TClassBuilder<TRunProbe>("TRunProbe")
                                     .Component("Query", &TRunProbe::Query)
                                     .String("Log", &TRunProbe::Log)
                                     .Boolean("Open", &TRunProbe::Open)
                                     .String("Bound", &TRunProbe::Bound)
                                     .Build();
  return info;
}

std::string Scripter(const std::string &name, const std::string &tag) {
  return "  object " + name + ": TatPascalFormScripter\n    SourceCode.Strings = (\n" +
         "      'var Runs: Integer; Mark: string;'\n"
         "      'begin'\n"
         "      '  Runs := Runs + 1; Mark := Runs;'\n"
         "      '  if Probe.Open then Probe.Log := Probe.Log + ''" +
         tag + "'' + Mark + '':'' + Probe.Bound + '';'';'\n" +
         "      '  Shown.Caption := Probe.Log'\n" + "      'end.')\n  end\n";
}

// Echo, a query of its bound NOME, the probe on it, two scripters and (when
// asked) a report with the label Shown.
std::string DefinitionText(bool withReport, const std::string &extra = "") {
  std::string text =
      "object Def: TForm\n"
      "  object Conn: TZConnection\n    Protocol = 'sqlite-3'\n    Database = 'run.db'\n  end\n"
      "  object Echo: TZReadOnlyQuery\n    Connection = Conn\n"
      "    SQL.Strings = (\n      'select :NOME as NAME')\n"
      "    Params = <\n      item\n        DataType = ftString\n        Name = 'NOME'\n"
      "        ParamType = ptUnknown\n        Value = 'stored'\n      end>\n  end\n"
      "  object EchoSource: TDataSource\n    DataSet = Echo\n  end\n"
      "  object Probe: TRunProbe\n    Query = Echo\n  end\n";
  text += Scripter("First", "first") + Scripter("Second", "second");
  if (withReport)
    text += ReportText("EchoSource", "NAME",
                       "    object Title: TRLBand\n      BandType = btTitle\n      Height = 20\n" +
                           extra +
                           "      object Shown: TRLLabel\n        Caption = 'none'\n      end\n"
                           "    end\n");
  else
    text += "  object Shown: TRLLabel\n  end\n";
  return text + "end\n";
}

class RunnerScripts : public RunnerTestTools::TRunnerFolder {
public:
  void SetUp() override {
    TRunnerFolder::SetUp();
    Classes::RegisterClass(TRunProbe::StaticClass());
  }
};

TEST_F(RunnerScripts, MainBlocksRunInOrderAfterTheDatasetsOpen) {
  std::string def = Definition("scripts.vlx", DefinitionText(true));
  run_time_arquivos::ExtensaoSaida = ".rpf";
  TStringList parametros = Lines({"NOME=Bruno"});
  TFormForma1 *none = nullptr;
  TFormForma1 *form = run_time_arquivos::RecriaForma(none);
  run_time_arquivos::LeDefinicao(def, form);
  TOwned<TFormForma1> closed{run_time_arquivos::ExecutaRelatorio(form, true, parametros, def)};
  auto *probe = dynamic_cast<TRunProbe *>(closed->FindComponent("Probe"));
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->Log, "first1:Bruno;second1:Bruno;");
  // The scripts ran before the report printed.
  std::vector<std::string> texts = PageFileTexts(run_time_arquivos::ArquivoSaida);
  EXPECT_EQ(texts, (std::vector<std::string>{"first1:Bruno;second1:Bruno;", "Bruno"}));
}

TEST_F(RunnerScripts, WithoutAReportTheScriptsRunTwiceOutsideReportMode) {
  std::string def = Definition("noreport.vlx", DefinitionText(false));
  TStringList parametros = Lines({"NOME=Ana"});
  for (bool modo : {true, false}) {
    SCOPED_TRACE(modo ? "report mode" : "not report mode");
    try {
      run_time_arquivos::ExecutaArquivoRelatorio(def, modo, parametros);
      ADD_FAILURE() << "the run went on";
    } catch (const EInvalidOperation &e) {
      EXPECT_EQ(e.Message, "Nenhum relat\xF3rio na defini\xE7\xE3o \"noreport.vlx\"");
    }
    TFormForma1 *left = LeftForm();
    ASSERT_NE(left, nullptr);
    auto *probe = dynamic_cast<TRunProbe *>(left->FindComponent("Probe"));
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->Log,
              modo ? "first1:Ana;second1:Ana;" : "first1:Ana;second1:Ana;first2:Ana;second2:Ana;");
    left->Free();
  }
}

TEST_F(RunnerScripts, AFailingBeforePrintScriptLeavesNoDocument) {
  std::string text = DefinitionText(true, "      BeforePrint = TitleBeforePrint\n");
  // The routine the band's event names, in the first scripter.
  std::string declaration =
      "      'procedure TitleBeforePrint(Sender: TObject; var PrintIt: Boolean);'\n"
      "      'begin PrintIt := 1 div 0 = 0 end;'\n";
  text.insert(text.find("      'var Runs"), declaration);
  std::string def = Definition("failing.vlx", text);
  TStringList none;
  int draws = 0;
  run_time_arquivos::SorteiaNumeroSaida = [&] { return ++draws; };
  try {
    run_time_arquivos::ExecutaArquivoRelatorio(def, true, none);
    ADD_FAILURE() << "the run succeeded";
  } catch (const Exception &e) {
    EXPECT_NE(e.Message.find("zero"), std::string::npos) << e.Message;
  }
  EXPECT_EQ(draws, 1); // the name was reserved before the report failed
  EXPECT_EQ(run_time_arquivos::ArquivoSaida, "");
  for (const auto &entry : fs::directory_iterator("."))
    EXPECT_NE(entry.path().filename().string()[0], 'T') << entry.path();
}

} // namespace
