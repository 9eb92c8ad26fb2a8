// Definitions holding what the service registers inert, run as the server
// runs them: a grid before the report, a chart with its parts in a band, and
// a spreadsheet writer of the definition's own, which is not registered.
#include <gtest/gtest.h>

#include "service/URegistro.h"
#include "tests/service/RunnerTestTools.h"
#include "tests/writers/PdfTestTools.h"

namespace {

class RegisteredDefinitions : public RunnerTestTools::TRunnerFolder {
public:
  void SetUp() override {
    TRunnerFolder::SetUp();
    URegistro::Registra(URegistro::PrimeiraLista());
    URegistro::Registra(URegistro::SegundaLista());
    URegistro::RegistraControlesPadrao();
  }
  // The text of the document the definition gives, "" when it gives none.
  std::string Run(const std::string &body) {
    std::string text = "object Def: TForm\n"
                       "  object Conn: TZConnection\n    Protocol = 'sqlite-3'\n"
                       "    Database = 'run.db'\n  end\n"
                       "  object Rows: TZReadOnlyQuery\n    Connection = Conn\n"
                       "    SQL.Strings = ('select ''Ana'' as NAME')\n  end\n"
                       "  object RowsSource: TDataSource\n    DataSet = Rows\n  end\n" +
                       body + "end\n";
    TStringList none;
    run_time_arquivos::ExecutaArquivoRelatorio(Definition("def.bin", text), true, none);
    if (run_time_arquivos::ArquivoSaida.empty())
      return "";
    PdfTestTools::ExpectQpdfClean(run_time_arquivos::ArquivoSaida);
    return PdfTestTools::PdfText(run_time_arquivos::ArquivoSaida);
  }
};

const std::string Report = "  object Report: TRLReport\n    DataSource = RowsSource\n"
                           "    ShowProgress = False\n"
                           "    object Detail: TRLBand\n      Height = 60\n"
                           "      object Value: TRLDBText\n        DataSource = RowsSource\n"
                           "        DataField = 'NAME'\n      end\n";

TEST_F(RegisteredDefinitions, InertPartsLeaveTheReportPrinting) {
  const struct {
    const char *what;
    std::string body;
  } cases[] = {
      {"a grid before the report",
       "  object Grid: TDBGrid\n    DataSource = RowsSource\n    TitleFont.Name = 'Arial'\n"
       "  end\n" +
           Report + "    end\n  end\n"},
      {"a chart with its parts in a band",
       Report + "      object Chart1: TDBChart\n        Left = 200\n"
                "        Title.Text.Strings = ('Vendas')\n"
                "        object Series1: TBarSeries\n          Marks.Visible = True\n"
                "          DataSource = Rows\n        end\n"
                "        object ChartTool1: TMarksTipTool\n        end\n"
                "      end\n    end\n  end\n"},
      {"a spreadsheet writer after the report",
       Report + "    end\n  end\n  object Writer: TRLXLSFilter\n    DisplayName = 'XLS'\n  end\n"},
  };
  for (const auto &c : cases)
    EXPECT_NE(Run(c.body).find("Ana"), std::string::npos) << c.what;
}

} // namespace
