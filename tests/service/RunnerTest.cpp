// The report runner end to end on SQLite: marked controls, the first report,
// output names and their reservation, faulty definitions, a definition
// without a report, and output extensions.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <regex>

#include "platform/data/ZDataset.h"
#include "platform/streaming/ComponentReader.h"
#include "tests/service/RunnerTestTools.h"
#include "writers/RLFilters.h"

namespace {

namespace fs = std::filesystem;
using run_time_arquivos::ArquivoSaida;
using run_time_arquivos::ExecutaArquivoRelatorio;
using run_time_arquivos::ExtensaoSaida;
using RunnerTestTools::ReportText;

const std::string Connection = "  object Conn: TZConnection\n    Protocol = 'sqlite-3'\n"
                               "    Database = 'run.db'\n  end\n";

// A query of two literal rows and its source.
std::string RowsQuery(const std::string &name = "Rows") {
  return "  object " + name + ": TZReadOnlyQuery\n    Connection = Conn\n    SQL.Strings = (\n" +
         "      'select ''Ana'' as NAME union all select ''Bruno''')\n  end\n" + "  object " +
         name + "Source: TDataSource\n    DataSet = " + name + "\n  end\n";
}

std::string GoodDefinition(const std::string &tail = "") {
  return "object Def: TForm\n" + Connection + RowsQuery() + ReportText("RowsSource", "NAME") +
         tail + "end\n";
}

// The output files of the current directory.
std::vector<std::string> Outputs() {
  std::vector<std::string> names;
  for (const auto &entry : fs::directory_iterator("."))
    if (entry.path().filename().string()[0] == 'T')
      names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class Runner : public RunnerTestTools::TRunnerFolder {
public:
  // The message of the run's failure, "" when it succeeds.
  std::string RunError(const std::string &definition, bool *found = nullptr) {
    TStringList none;
    try {
      bool existe = ExecutaArquivoRelatorio(definition, true, none);
      if (found)
        *found = existe;
    } catch (const Exception &e) {
      return e.Message;
    }
    return "";
  }
};

// A save filter of ".htm" that records what it was asked to write.
class TRecordingSaveFilter : public TRLCustomSaveFilter {
public:
  explicit TRecordingSaveFilter(TComponent *owner) : TRLCustomSaveFilter(owner) {
    DefaultExt = ".htm";
    ShowProgress = false;
  }
  void InternalBeginDoc() override {
    Written = FileName;
    if (Replace) { // someone else's file takes the name
      TestTools::WriteFile("other", "other");
      fs::rename("other", FileName);
    }
    if (Fail)
      throw EWriteError("cannot write " + FileName);
  }
  void InternalEndDoc() override {}
  void InternalNewPage() override {}
  void InternalDrawPage(TRLGraphicSurface *) override { ++PagesDrawn; }
  std::string Written;
  int PagesDrawn = 0;
  bool Fail = false, Replace = false;
};

// A descendant of the report class, as a definition may hold one.
class TMyReport : public TRLReport {
  VLX_CLASS(TMyReport, TRLReport)
public:
  explicit TMyReport(TComponent *owner) : TRLReport(owner) {}
};
VLX_PLAIN_CLASS(TMyReport)

TEST_F(Runner, TheContainerFormClosesItsDatasetsAndHides) {
  TOwned<TFormForma1> form{new TFormForma1(nullptr)};
  EXPECT_EQ(form->Caption, "FormForma1");
  EXPECT_EQ(form->ClientWidth, 487);
  EXPECT_EQ(form->ClientHeight, 294);
  EXPECT_EQ(form->Position, poScreenCenter);
  EXPECT_TRUE(form->Visible);
  EXPECT_EQ(form->Font.Name(), "MS Sans Serif");
  EXPECT_EQ(form->Font.Height(), -11);
  EXPECT_EQ(form->OnClose.MethodName, "FormClose");
  auto *conn = new TZConnection(form.get());
  conn->Protocol = "sqlite-3";
  conn->Database = work + "/form.db";
  auto *query = new TZReadOnlyQuery(form.get());
  query->SetConnection(conn);
  query->SetSQLText("select 1 as A");
  query->Open();
  // The kept form goes when another closes; the closing one is never freed by itself.
  UFormForma::FormForma1 = new TFormForma1(nullptr);
  EXPECT_EQ(UFormForma::FormForma1->Name(), "FormForma1");
  form->Close();
  EXPECT_FALSE(query->Active());
  EXPECT_FALSE(form->Visible);
  EXPECT_EQ(UFormForma::FormForma1, nullptr);
  UFormForma::FormForma1 = form.get();
  form->FormStyle = fsMDIChild;
  TCloseAction action = caHide;
  form->FormClose(form.get(), action);
  EXPECT_EQ(action, caFree);
  EXPECT_EQ(UFormForma::FormForma1, nullptr);
  // A handler that refuses keeps the form visible.
  form->Visible = true;
  form->OnClose.Set("Keep", [](TObject *, TCloseAction &a) { a = caNone; });
  form->Close();
  EXPECT_TRUE(form->Visible);
  // Forms of one owner take free names.
  TOwned<TComponent> owner{new TComponent(nullptr)};
  new TFormForma1(owner.get());
  EXPECT_EQ((new TFormForma1(owner.get()))->Name(), "FormForma1_1");
}

TEST_F(Runner, MarkedControlsAreHiddenLastToFirst) {
  const TClassInfo &button = ComponentReader::RegisterInertClass("TButton");
  TOwned<TFormForma1> form{new TFormForma1(nullptr)};
  auto *marked = new TRLLabel(form.get());
  marked->Tag = 65000;
  auto *plain = new TRLLabel(form.get());
  auto *inert = static_cast<TInertComponent *>(button.CreateComponent(form.get()));
  inert->Properties.push_back({"Tag", TFormValue::Integer(65000)});
  inert->Properties.push_back({"Visible", TFormValue::Boolean(true)});
  auto *inertPlain = static_cast<TInertComponent *>(button.CreateComponent(form.get()));
  run_time_arquivos::EscondeMarcados(form.get(), false);
  EXPECT_FALSE(marked->Visible());
  EXPECT_FALSE(marked->Enabled());
  EXPECT_TRUE(plain->Visible());
  EXPECT_TRUE(plain->Enabled());
  EXPECT_EQ(inert->Property("Visible")->Kind, vaFalse);
  EXPECT_EQ(inert->Property("Enabled")->Kind, vaFalse);
  EXPECT_EQ(inertPlain->Property("Visible"), nullptr);
  run_time_arquivos::EscondeMarcados(form.get(), true);
  EXPECT_TRUE(marked->Visible());
  EXPECT_EQ(inert->Property("Visible")->Kind, vaTrue);
}

TEST_F(Runner, TheFirstReportOrDescendantIsFound) {
  TOwned<TFormForma1> form{new TFormForma1(nullptr)};
  EXPECT_EQ(run_time_arquivos::LocalizaRelatorio(form.get()), nullptr);
  new TZQuery(form.get());
  auto *mine = new TMyReport(form.get());
  new TRLReport(form.get());
  EXPECT_EQ(run_time_arquivos::LocalizaRelatorio(form.get()), mine);
  TOwned<TFormForma1> two{new TFormForma1(nullptr)};
  auto *first = new TRLReport(two.get());
  new TRLReport(two.get());
  EXPECT_EQ(run_time_arquivos::LocalizaRelatorio(two.get()), first);
}

TEST_F(Runner, ARunSavesTheDocumentUnderAFreshName) {
  std::string def = Definition("good.vlx", GoodDefinition());
  EXPECT_EQ(RunError(def), "");
  EXPECT_TRUE(std::regex_match(ArquivoSaida, std::regex("^T[0-9]{1,10}\\.[A-Za-z0-9]+$")))
      << ArquivoSaida;
  EXPECT_EQ(ArquivoSaida.substr(ArquivoSaida.size() - 4), ".pdf");
  EXPECT_EQ(Outputs(), std::vector<std::string>{ArquivoSaida});
  struct stat st {};
  ASSERT_EQ(stat(ArquivoSaida.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0004, 0004); // the web server reads it
  std::string text = TestTools::ReadFile(ArquivoSaida);
  EXPECT_EQ(text.rfind("%PDF-", 0), 0u);
  EXPECT_EQ(std::system(("qpdf --check " + ArquivoSaida + " >/dev/null").c_str()), 0);
  // The form was closed and freed; nothing is kept for the next run.
  EXPECT_EQ(UFormForma::FormForma1, nullptr);
  EXPECT_EQ(RunnerTestTools::TRunnerFolder::LeftForm(), nullptr);
  // A missing file runs nothing.
  std::string before = ArquivoSaida;
  bool found = true;
  EXPECT_EQ(RunError("missing.vlx", &found), "");
  EXPECT_FALSE(found);
  EXPECT_EQ(ArquivoSaida, before);
}

TEST_F(Runner, NamesAreReservedAndNeverShared) {
  std::string def = Definition("good.vlx", GoodDefinition());
  std::vector<int32_t> draws = {5, 5, 7};
  size_t next = 0;
  run_time_arquivos::SorteiaNumeroSaida = [&] { return draws[std::min(next++, draws.size() - 1)]; };
  EXPECT_EQ(RunError(def), "");
  EXPECT_EQ(ArquivoSaida, "T5.pdf");
  std::string first = TestTools::ReadFile("T5.pdf");
  EXPECT_EQ(RunError(def), "");
  EXPECT_EQ(ArquivoSaida, "T7.pdf");
  EXPECT_EQ(TestTools::ReadFile("T5.pdf"), first); // the earlier document is untouched
  // When every name drawn is taken the run gives up and leaves no file.
  draws = {7};
  next = 0;
  EXPECT_EQ(RunError(def), "Cannot create an output file: 100 names drawn were all taken");
  EXPECT_EQ(next, 100u);
  EXPECT_EQ(ArquivoSaida, "T7.pdf");
  EXPECT_EQ(Outputs(), (std::vector<std::string>{"T5.pdf", "T7.pdf"}));
}

TEST_F(Runner, FaultyDefinitionsFailWithTheReadersMessage) {
  ASSERT_EQ(Classes::GetClass("TRLXLSFilter"), nullptr);
  std::string good = FormData::WriteResource(FormText::Parse(GoodDefinition()));
  std::string badHeader = good;
  badHeader[0] = 'X';
  const std::string xls = "  object Xls: TRLXLSFilter\n  end\n";
  struct Case {
    std::string name, bytes, error; // error "" when the document is made
  } cases[] = {
      {"bad header", badHeader, "Invalid stream format"},
      {"truncated", good.substr(0, good.size() / 2), "Stream read error"},
      {"unknown property",
       FormData::WriteResource(
           FormText::Parse(GoodDefinition("  object Extra: TDataSource\n    Nope = 1\n  end\n"))),
       "Property Nope does not exist"},
      {"duplicate name", FormData::WriteResource(FormText::Parse(GoodDefinition(RowsQuery()))),
       "A component named Rows already exists"},
      {"unknown event method",
       FormData::WriteResource(FormText::Parse(
           "object Def: TForm\n" + Connection + RowsQuery() +
           ReportText("RowsSource", "NAME", "    BeforePrint = NoSuchRoutine\n") + "end\n")),
       "Invalid property value"},
      {"unregistered control in a band",
       FormData::WriteResource(FormText::Parse(
           "object Def: TForm\n" + Connection + RowsQuery() +
           ReportText("RowsSource", "NAME",
                      "    object Band: TRLBand\n      object Odd: TNoSuchControl\n      end\n"
                      "    end\n") +
           "end\n")),
       "Class TNoSuchControl not found"},
      {"XLS writer before the report",
       FormData::WriteResource(FormText::Parse("object Def: TForm\n" + Connection + RowsQuery() +
                                               xls + ReportText("RowsSource", "NAME") + "end\n")),
       "Class TRLXLSFilter not found"},
      {"reference past the stop",
       FormData::WriteResource(FormText::Parse("object Def: TForm\n" + Connection +
                                               ReportText("LaterSource", "NAME") + xls +
                                               RowsQuery("Later") + "end\n")),
       "Invalid property value"},
      {"XLS writer after the report", FormData::WriteResource(FormText::Parse(GoodDefinition(xls))),
       ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ArquivoSaida.clear();
    ServiceTestTools::WriteFile("faulty.vlx", c.bytes);
    EXPECT_EQ(RunError("faulty.vlx"), c.error);
    if (c.error.empty()) {
      EXPECT_EQ(Outputs(), std::vector<std::string>{ArquivoSaida});
      fs::remove(ArquivoSaida);
    } else {
      EXPECT_EQ(ArquivoSaida, "");
      EXPECT_EQ(Outputs(), std::vector<std::string>{});
    }
  }
}

TEST_F(Runner, ADefinitionWithoutAReportFailsAfterItsDatasetsOpen) {
  fs::create_directories("sub");
  std::string def =
      Definition("sub/noreport.vlx", "object Def: TForm\n" + Connection + RowsQuery() + "end\n");
  EXPECT_EQ(RunError(def), "Nenhum relat\xF3rio na defini\xE7\xE3o \"noreport.vlx\"");
  EXPECT_EQ(ArquivoSaida, "");
  EXPECT_EQ(Outputs(), std::vector<std::string>{});
  TFormForma1 *left = LeftForm();
  ASSERT_NE(left, nullptr);
  auto *rows = dynamic_cast<TDataSet *>(left->FindComponent("Rows"));
  ASSERT_NE(rows, nullptr);
  EXPECT_TRUE(rows->Active());
}

TEST_F(Runner, ExtensionsChooseTheWriterOrThePageFile) {
  std::string def = Definition("good.vlx", GoodDefinition());
  TOwned<TRecordingSaveFilter> htm{new TRecordingSaveFilter(nullptr)};
  ExtensaoSaida = ".htm";
  EXPECT_EQ(RunError(def), "");
  EXPECT_EQ(htm->Written, ArquivoSaida);
  EXPECT_EQ(htm->PagesDrawn, 1);
  // A run that fails once its name is reserved leaves no file behind, but
  // never removes a file that has taken the name since.
  fs::remove(ArquivoSaida);
  ArquivoSaida.clear();
  htm->Fail = true;
  std::string error = RunError(def);
  EXPECT_EQ(error, "cannot write " + htm->Written);
  EXPECT_EQ(ArquivoSaida, "");
  EXPECT_EQ(Outputs(), std::vector<std::string>{});
  htm->Replace = true;
  error = RunError(def);
  EXPECT_EQ(error, "cannot write " + htm->Written);
  EXPECT_EQ(Outputs(), std::vector<std::string>{htm->Written});
  EXPECT_EQ(TestTools::ReadFile(htm->Written), "other");
  fs::remove(htm->Written);
  htm->Fail = htm->Replace = false;
  for (const char *ext : {".HTML", ".rpf"}) {
    SCOPED_TRACE(ext);
    ExtensaoSaida = ext;
    htm->Written.clear();
    EXPECT_EQ(RunError(def), "");
    EXPECT_EQ(htm->Written, "");
    EXPECT_EQ(ArquivoSaida.substr(ArquivoSaida.size() - std::strlen(ext)), ext);
    EXPECT_EQ(PageFileTexts(ArquivoSaida), (std::vector<std::string>{"Ana", "Bruno"}));
  }
}

TEST_F(Runner, RefusedExtensionsMakeNoFile) {
  std::string def = Definition("good.vlx", GoodDefinition());
  for (const char *ext : {"", ".", "..", ".p/x", ".pdf\"", ".pdf.", ".pdf x"}) {
    SCOPED_TRACE(ext);
    ExtensaoSaida = ext;
    EXPECT_EQ(RunError(def), std::string("Extens\xE3o de sa\xED"
                                         "da inv\xE1lida: \"") +
                                 ext + "\"");
    EXPECT_EQ(ArquivoSaida, "");
    EXPECT_EQ(Outputs(), std::vector<std::string>{});
  }
  for (const char *ext : {".pdf", ".X1", ".rtf"})
    EXPECT_NO_THROW(run_time_arquivos::VerificaExtensao(ext));
}

} // namespace
