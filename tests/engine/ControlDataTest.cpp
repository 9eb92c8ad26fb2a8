// The data-aware control base over a real SQLite query: its text while the
// report prepares, at design time, and the error for a field that is missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include "pagemodel/RLConsts.h"
#include "platform/data/ZConnection.h"
#include "platform/data/ZDataset.h"
#include "tests/engine/ControlTestTools.h"

namespace {

TEST(ControlData, TextOfTheBoundField) {
  TOwned<TControlTestForm> form{new TControlTestForm(nullptr)};
  auto *conn = new TZConnection(form.get());
  conn->Protocol = "sqlite-3";
  conn->Database = testing::TempDir() + "vlx_controls_" + std::to_string(getpid()) + ".db";
  auto *query = new TZQuery(form.get());
  query->SetConnection(conn);
  query->SetSQLText("select 'Ana' as NOME union all select 'Bia' order by 1");
  auto *source = new TDataSource(form.get());
  source->SetDataSet(query);

  TTestPager *report = new TTestPager(form.get());
  auto *c = new TRLCustomDBControl(form.get());
  c->SetName("DBText1");
  c->SetParent(report);
  EXPECT_EQ(c->Width(), 65);
  EXPECT_EQ(c->Height(), 17);
  EXPECT_EQ(c->BuildCaption(), "DBText1");
  c->SetDataField("NOME");
  EXPECT_EQ(c->Field(), nullptr); // no source yet
  EXPECT_EQ(c->BuildCaption(), "NOME");
  c->SetFriendlyName("Nome");
  EXPECT_EQ(c->BuildCaption(), "Nome");
  c->SetDataSource(source);

  report->ReportState = rsWriting;
  EXPECT_EQ(c->BuildCaption(), ""); // closed
  query->Open();
  EXPECT_EQ(c->BuildCaption(), "Ana");
  query->Next();
  EXPECT_EQ(c->BuildCaption(), "Bia");
  query->Next();
  EXPECT_EQ(c->BuildCaption(), ""); // at the end

  c->SetDataField("IDADE");
  try {
    c->Field();
    FAIL() << "no error";
  } catch (const ERLReportError &e) {
    EXPECT_EQ(e.Message,
              RLConsts::ActiveLocaleStrings.TextNotFound + ": DBText1.DataField \"IDADE\"");
  }
  // Freeing the source clears the link.
  source->Free();
  EXPECT_EQ(c->DataSource(), nullptr);
  EXPECT_EQ(c->DataSet(), nullptr);
  query->Close();
  unlink(conn->Database.c_str());
}

} // namespace
