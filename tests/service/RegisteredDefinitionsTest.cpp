// Definitions holding what the service registers inert, run as the server
// runs them: a grid before the report, a chart with its parts in a band, a
// spreadsheet writer of the definition's own, which is not registered, and
// the page-turning button with its page control.
#include <gtest/gtest.h>

#include "platform/system/Streams.h"
#include "service/UBotaoActivePage.h"
#include "service/URegistro.h"
#include "tests/service/RunnerTestTools.h"
#include "tests/writers/PdfTestTools.h"

namespace {

// Runs report definitions that also hold inert classes, such as grids, charts and page controls,
// and reads the printed PDF back as text. The fixture registers both class lists and the standard
// controls before a test, so that the form reader finds them by name. Run() supplies the form, a
// connection, a one-row query and its data source; a test passes the remaining objects as form
// text and looks for the row's "Ana" in the result. The page button test skips the runner and
// reads its form straight into a component, so that it can click the buttons.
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
    // A body may refer to Conn, Rows and RowsSource. It has to close the objects it opens, since
    // what is added after it is just the form's own end. The doubled quotes stand for single ones
    // inside a form string, so the query selects 'Ana'.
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
    // The PDF's structure is checked before its text is extracted.
    PdfTestTools::ExpectQpdfClean(run_time_arquivos::ArquivoSaida);
    return PdfTestTools::PdfText(run_time_arquivos::ArquivoSaida);
  }
};

// Left open on purpose: neither the band nor the report has its end yet, so a case can put more
// controls into the band and then close both with two end lines.
const std::string Report = "  object Report: TRLReport\n    DataSource = RowsSource\n"
                           "    ShowProgress = False\n"
                           "    object Detail: TRLBand\n      Height = 60\n"
                           "      object Value: TRLDBText\n        DataSource = RowsSource\n"
                           "        DataField = 'NAME'\n      end\n";

// ActivePage names Tab1 before Tab1 has been read, so the reader must resolve the reference later.
// The three buttons cover the combinations: Turn has a page control and a page, Loose has a page
// but no control, and Clear has a control but no page.
const std::string PageControl =
    "  object Pages: TPageControl\n    ActivePage = Tab1\n    TabOrder = 0\n"
    "    object Tab1: TTabSheet\n      Caption = 'Um'\n    end\n"
    "    object Tab2: TTabSheet\n      Caption = 'Dois'\n    end\n  end\n"
    "  object Turn: TBotaoActivePage\n    Caption = 'Dois'\n    ModalResult = 1\n"
    "    PageControl = Pages\n    ActivePage = Tab2\n  end\n"
    "  object Loose: TBotaoActivePage\n    ActivePage = Tab2\n  end\n"
    "  object Clear: TBotaoActivePage\n    PageControl = Pages\n  end\n";

TEST_F(RegisteredDefinitions, ThePageButtonTurnsItsPageControl) {
  TOwned<TComponent> form{new TComponent(nullptr)};
  std::string bytes =
      FormData::WriteResource(FormText::Parse("object Def: TForm\n" + PageControl + "end\n"));
  TBytesStream stream(bytes);
  ComponentReader::ReadComponentRes(stream, form.get());
  auto *pages = dynamic_cast<TPageControl *>(form->FindComponent("Pages"));
  auto *tab1 = dynamic_cast<TTabSheet *>(form->FindComponent("Tab1"));
  auto *tab2 = dynamic_cast<TTabSheet *>(form->FindComponent("Tab2"));
  auto *turn = dynamic_cast<TBotaoActivePage *>(form->FindComponent("Turn"));
  // Fatal, because the lines below dereference these pointers.
  ASSERT_TRUE(pages && tab1 && tab2 && turn);
  EXPECT_EQ(tab2->PageControl(), pages);
  EXPECT_EQ(pages->ActivePage.Get(), tab1);
  EXPECT_EQ(turn->Property("Caption")->AsText(), "Dois");
  // With no page control of its own, Loose leaves Pages on Tab1. The cast to a reference throws if
  // the component has another class.
  dynamic_cast<TBotaoActivePage &>(*form->FindComponent("Loose")).Click();
  EXPECT_EQ(pages->ActivePage.Get(), tab1);
  turn->Click();
  EXPECT_EQ(pages->ActivePage.Get(), tab2);
  // A button with a control but no page sets the active page to null.
  dynamic_cast<TBotaoActivePage &>(*form->FindComponent("Clear")).Click();
  EXPECT_EQ(pages->ActivePage.Get(), nullptr);
}

TEST_F(RegisteredDefinitions, InertPartsLeaveTheReportPrinting) {
  // Bodies that use Report finish with the ends it leaves open; the chart goes in before them and
  // so lands inside the band.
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
      {"a page control and its button", PageControl + Report + "    end\n  end\n"},
      {"a spreadsheet writer after the report",
       Report + "    end\n  end\n  object Writer: TRLXLSFilter\n    DisplayName = 'XLS'\n  end\n"},
  };
  // Run gives "" when no document was made, so finding "Ana" shows both that the file exists and
  // that the data row was printed.
  for (const auto &c : cases)
    EXPECT_NE(Run(c.body).find("Ana"), std::string::npos) << c.what;
}

} // namespace
