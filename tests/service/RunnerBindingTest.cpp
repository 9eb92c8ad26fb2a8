// The runner binds the request's parameters to the read-only queries of a
// definition, on each of the three databases: dates by the "type" setting,
// text otherwise, later lines first, names in any case, and a query its
// definition opened keeping what it read.
#include <gtest/gtest.h>

#include "platform/data/ZDataset.h"
#include "platform/system/DateTime.h"
#include "tests/platform/DataTestDb.h"
#include "tests/service/RunnerTestTools.h"

namespace {

using RunnerTestTools::ReportText;

class RunnerBinding : public RunnerTestTools::TRunnerFolder,
                      public testing::WithParamInterface<std::string> {
public:
  void TearDown() override {
    if (conn_)
      DataTestDb::DropTable(*conn_, table_);
    conn_.reset();
    DataTestDb::RemoveFile(params_);
    TRunnerFolder::TearDown();
  }

  // The definition over the suite's table; false when the server is missing.
  std::string DefinitionText() {
    const auto &p = params_;
    std::string conn =
        "  object Conn: TZConnection\n    Protocol = '" + p.Protocol + "'\n    HostName = '" +
        p.HostName + "'\n    Port = " + std::to_string(p.Port) + "\n    Database = '" + p.Database +
        "'\n    User = '" + p.User + "'\n    Password = '" + p.Password + "'\n  end\n";
    auto query = [&](const std::string &name, const std::string &sql, const std::string &more) {
      return "  object " + name +
             ": TZReadOnlyQuery\n    Connection = Conn\n    SQL.Strings = (\n" + "      '" + sql +
             "')\n" + more + "  end\n";
    };
    std::string keep = "    Params = <\n      item\n        DataType = ftUnknown\n"
                       "        Name = 'NOME'\n        ParamType = ptUnknown\n      end\n"
                       "      item\n        DataType = ftUnknown\n        Name = 'HORA'\n"
                       "        ParamType = ptUnknown\n      end\n      item\n"
                       "        DataType = ftInteger\n        Name = 'KEEP'\n"
                       "        ParamType = ptUnknown\n        Value = 2\n      end>\n";
    std::string opened = "    Params = <\n      item\n        DataType = ftInteger\n"
                         "        Name = 'ID'\n        ParamType = ptUnknown\n        Value = 2\n"
                         "      end>\n    Active = True\n";
    return "object Def: TForm\n" + conn +
           query("QOpen", "select name from " + table_ + " where id = :ID", opened) +
           "  object OpenSource: TDataSource\n    DataSet = QOpen\n  end\n" +
           query("QDate", "select name from " + table_ + " where born = :DATAINI",
                 "    Params = <\n      item\n        DataType = ftDate\n"
                 "        Name = 'DATAINI'\n        ParamType = ptUnknown\n      end>\n") +
           "  object DateSource: TDataSource\n    DataSet = QDate\n  end\n" +
           query("QText",
                 "select name from " + table_ + " where name = :NOME or name = :HORA or id = :KEEP",
                 keep) +
           ReportText("DateSource", "NAME",
                      "    object Title: TRLBand\n      BandType = btTitle\n      Height = 20\n"
                      "      object Kept: TRLDBText\n        DataSource = OpenSource\n"
                      "        DataField = 'NAME'\n      end\n    end\n") +
           "end\n";
  }

  DbDriver::TDbConnectParams params_;
  std::unique_ptr<DbDriver::TDbConnectionDriver> conn_;
  std::string table_ = DataTestDb::Table("RUNITEMS");
};

TEST_P(RunnerBinding, RequestParametersReachTheReadOnlyQueries) {
  VLX_REQUIRE_DB(GetParam(), params_);
  if (GetParam() == "sqlite")
    params_.Database = work + "/items.db";
  conn_ = DbDriver::Connect(params_);
  DataTestDb::CreateItems(*conn_, GetParam(), table_);
  std::string def = Definition("binding.vlx", DefinitionText());
  run_time_arquivos::ExtensaoSaida = ".rpf";

  struct Case {
    std::string type;
    std::vector<std::string> lines;
    int year, month, day;          // the date DATAINI gets
    std::vector<std::string> rows; // the names QDate found
    std::string nome, hora;        // what NOME and HORA get as text
  } cases[] = {
      {",",
       {"dataini=01/02/2008", "Nome=abc", "nome=Bruno", "HORA=01/02/2008 10:00", "nada=1",
        "semigual", "ID=1"},
       2008,
       2,
       1,
       {"Ana L\xFA"
        "cia"},
       "Bruno",
       "01/02/2008 10:00"},
      {"", {"DATAINI=01/02/2008", "NOME=abc", "hora=x"}, 2008, 1, 2, {}, "abc", "x"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("type \"" + c.type + "\"");
    FormatSettings = TFormatSettings();
    SetType(c.type);
    TStringList parametros = Lines(c.lines);
    TFormForma1 *none = nullptr;
    TFormForma1 *form = run_time_arquivos::RecriaForma(none);
    run_time_arquivos::LeDefinicao(def, form);
    TFormForma1 *closed = run_time_arquivos::ExecutaRelatorio(form, true, parametros, def);
    EXPECT_EQ(form, nullptr);
    ASSERT_NE(closed, nullptr);
    TOwned<TFormForma1> kept{closed};
    EXPECT_FALSE(closed->Visible);

    auto *qdate = dynamic_cast<TZReadOnlyQuery *>(closed->FindComponent("QDate"));
    auto *qtext = dynamic_cast<TZReadOnlyQuery *>(closed->FindComponent("QText"));
    auto *qopen = dynamic_cast<TZReadOnlyQuery *>(closed->FindComponent("QOpen"));
    ASSERT_TRUE(qdate && qtext && qopen);
    EXPECT_FALSE(qdate->Active()); // closed with the form
    TParam *dataini = qdate->ParamByName("DATAINI");
    EXPECT_EQ(dataini->DataType, ftDate); // its stored kind
    EXPECT_DOUBLE_EQ(dataini->Value.AsDouble(), EncodeDate(c.year, c.month, c.day));
    EXPECT_EQ(qtext->ParamByName("NOME")->DataType, ftString);
    EXPECT_EQ(qtext->ParamByName("NOME")->AsString(), c.nome);
    EXPECT_EQ(qtext->ParamByName("HORA")->DataType, ftString);
    EXPECT_EQ(qtext->ParamByName("HORA")->AsString(), c.hora);
    EXPECT_EQ(qtext->ParamByName("KEEP")->DataType, ftInteger);
    EXPECT_EQ(qtext->ParamByName("KEEP")->AsString(), "2");

    // The document: the stored Active query read id 2 before the request's
    // ID reached it, and the date query found the rows of its date.
    std::vector<std::string> texts = PageFileTexts(run_time_arquivos::ArquivoSaida);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], "Bruno");
    std::vector<std::string> rows(texts.begin() + 1, texts.end());
    EXPECT_EQ(rows, c.rows);
  }
  EXPECT_EQ(FormatSettings.DateSeparator, '/');
}

INSTANTIATE_TEST_SUITE_P(Databases, RunnerBinding,
                         testing::Values("sqlite", "firebird", "postgresql"));

} // namespace
