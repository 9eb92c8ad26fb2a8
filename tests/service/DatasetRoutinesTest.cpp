// The dataset routines over a real SQLite database: closing by kind, the
// names of data databases, default index orders, alias qualifiers, filter
// parameters filled from a master, and opening a form's datasets.
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/data/DBClient.h"
#include "platform/data/DbDriver.h"
#include "platform/data/ZDataset.h"
#include "platform/system/FormatSettings.h"
#include "service/UArquivos1.h"
#include "service/UConstantes.h"
#include "service/UFormForma.h"
#include "tests/TestTools.h"
#include "tests/service/ServiceTestTools.h"

namespace {

using namespace UArquivos1;

// The form owns the connection and the datasets the tests create, so tests make them with plain
// new and leave them to it. The database kind and the format settings are globals, saved in SetUp
// and put back in TearDown so that later tests do not inherit them.
class DatasetRoutines : public testing::Test {
public:
  TestTools::TTempFolder scratch{"vlx-datasets"};
  TOwned<TFormForma1> form{new TFormForma1(nullptr)};
  TZConnection *conn = new TZConnection(form.get());

  void SetUp() override {
    conn->Protocol = "sqlite-3";
    conn->Database = (scratch / "data.db").string();
    savedType_ = UConstantes::TipoBanco;
    savedSettings_ = FormatSettings;
  }
  void TearDown() override {
    // The form goes first, and the connection and datasets with it, while the database's folder
    // still exists; scratch is removed later, with the fixture's members.
    form.reset();
    UConstantes::TipoBanco = savedType_;
    FormatSettings = savedSettings_;
  }

  // Runs a statement on the test's database.
  void Execute(const std::string &sql, const std::vector<DbDriver::TDbParam> &params = {}) {
    // Uses a connection of its own and commits, so the data is there for the fixture's connection,
    // which the datasets open later.
    DbDriver::TDbConnectParams p;
    p.Protocol = conn->Protocol;
    p.Database = conn->Database;
    auto driver = DbDriver::Connect(p);
    driver->Execute(sql, params);
    driver->Commit();
  }

  // Creates a dataset of the given kind, closed, on the shared connection. Tag matters to the
  // routines that walk a form: those with Tag 1 are passed over.
  template <class T> T *Add(const std::string &sql, int tag = 0) {
    auto *d = new T(form.get());
    d->SetConnection(conn);
    d->SetSQLText(sql);
    d->Tag = tag;
    return d;
  }
  TZTable *Table(const std::string &name, int tag = 0) {
    auto *t = new TZTable(form.get());
    t->SetConnection(conn);
    t->TableName = name;
    t->Tag = tag;
    return t;
  }

private:
  std::string savedType_;
  TFormatSettings savedSettings_;
};

TEST_F(DatasetRoutines, ClosingByKind) {
  Execute("create table ITEMS (ID integer, NAME varchar(10))");
  std::string packet = (scratch / "packet.xml").string();
  TestTools::WriteFile(packet, ServiceTestTools::AuthPacket({{{"servidor", "h"}}}));

  TZTable *table = Table("ITEMS");
  auto *readOnly = Add<TZReadOnlyQuery>("select 1 as A");
  auto *query = Add<TZQuery>("select 1 as A");
  auto *skipped = Add<TZReadOnlyQuery>("select 1 as A", 1);
  auto *proc = new TZStoredProc(form.get());
  proc->SetConnection(conn);
  // SQLite has no stored procedures, so its table-valued function json_each serves as one; the
  // array gives it two rows.
  proc->StoredProcName = "json_each";
  proc->Params.AddParam("J")->SetAsString("[1,2]");
  auto *withFile = new TClientDataSet(form.get());
  withFile->FileName = packet;
  auto *withoutFile = new TClientDataSet(form.get());
  for (TDataSet *d : std::vector<TDataSet *>{table, readOnly, query, skipped, proc, withFile})
    d->Open();
  // Loaded without setting FileName, so this dataset is open but has no file to come back from.
  // That is what sets it apart from withFile, which opens from its FileName.
  withoutFile->LoadFromFile(packet);
  ASSERT_TRUE(withoutFile->Active());

  EXPECT_TRUE(FechaTodos(form.get()));
  EXPECT_FALSE(table->Active());
  EXPECT_FALSE(readOnly->Active());
  EXPECT_FALSE(query->Active());
  EXPECT_FALSE(withFile->Active());
  EXPECT_TRUE(skipped->Active());     // Tag 1 is left alone
  EXPECT_TRUE(proc->Active());        // a stored procedure stays open
  EXPECT_TRUE(withoutFile->Active()); // nothing to reopen it from
  EXPECT_FALSE(FechaTodos(nullptr));
  EXPECT_FALSE(FechaTodos(conn)); // neither a form nor a report
  // The routine for a single dataset pays no attention to Tag and closes what the walk over the
  // form left open.
  EXPECT_TRUE(FechaDataSet(skipped));
  EXPECT_FALSE(skipped->Active());
}

TEST(DatasetNames, DataDatabases) {
  struct Case {
    const char *name;
    bool data;
  } cases[] = {{"vendas", true},          {"C:\\DADOS\\USUARIOS.FDB", false},
               {"temporario.fdb", false}, {"/srv/Padrao.db", false},
               {"formas", false},         {"msaccess", false},
               {"PROGRAMAS", false},      {"", true}};
  for (const Case &c : cases)
    EXPECT_EQ(EhBaseDados(c.name), c.data) << c.name;
}

TEST_F(DatasetRoutines, DefaultIndexOrder) {
  UConstantes::TipoBanco.clear();
  // The default order is IS_ and the table name, cut to 28 characters, so the longest result has 3
  // + 28 = 31. T_AUX gets none, and that comparison minds letter case, since t_aux gets IS_t_aux.
  // An order already stored is kept.
  struct Case {
    std::string table, stored, index;
  } cases[] = {
      {"PEDIDOS", "", "IS_PEDIDOS"},   {"T_AUX", "", ""},
      {"t_aux", "", "IS_t_aux"},       {std::string(40, 'X'), "", "IS_" + std::string(28, 'X')},
      {"PEDIDOS", "CODIGO", "CODIGO"},
  };
  for (const Case &c : cases) {
    TZTable *t = Table(c.table);
    t->IndexFieldNames = c.stored;
    EXPECT_TRUE(DefineIndice(t));
    EXPECT_EQ(t->IndexFieldNames, c.index) << c.table;
  }
  // For this database kind no default order is set, yet the routine still reports success.
  UConstantes::TipoBanco = "fbdParadox";
  TZTable *desktop = Table("PEDIDOS");
  EXPECT_TRUE(DefineIndice(desktop));
  EXPECT_EQ(desktop->IndexFieldNames, "");
}

TEST_F(DatasetRoutines, AliasQualifiers) {
  // A qualifier goes only when it is complete: quote, colon, name, colon and the closing quote.
  // ':00' has no second colon and stays. One is removed per line, so ':B:' survives in the first
  // line of the two-line case while the second line loses its own.
  struct Case {
    std::vector<std::string> sql, result;
  } cases[] = {
      {{"SELECT * FROM ':DADOS:'CLIENTES"}, {"SELECT * FROM CLIENTES"}},
      {{"SELECT * FROM \":DADOS:\"CLIENTES"}, {"SELECT * FROM CLIENTES"}},
      {{"SELECT * FROM CLIENTES"}, {"SELECT * FROM CLIENTES"}},
      {{"SELECT * FROM ':DADOS:CLIENTES"}, {"SELECT * FROM ':DADOS:CLIENTES"}},
      {{"SELECT * FROM ':A:'X, ':B:'Y", "JOIN \":C:\"Z"}, {"SELECT * FROM X, ':B:'Y", "JOIN Z"}},
      {{"SELECT * FROM T WHERE HORA = ':00'"}, {"SELECT * FROM T WHERE HORA = ':00'"}},
      {{"SELECT ':' AS C"}, {"SELECT ':' AS C"}},
  };
  for (const Case &c : cases) {
    auto *q = Add<TZQuery>("");
    q->SetSQLLines(c.sql);
    // The result tells whether the text changed, so it is compared with whether the case expects a
    // change.
    EXPECT_EQ(RetiraQualificador(q), c.sql != c.result) << c.sql[0];
    EXPECT_EQ(q->SQLLines(), c.result);
  }
}

TEST(DatasetFilters, ParameterNames) {
  TNomesParametros names;
  // A name left over from an earlier call has to be cleared, even when the new filter has no
  // parameters.
  names[3] = "stale";
  EXPECT_EQ(ExtraiParametros("CODIGO = 7", names), -1);
  EXPECT_EQ(names[3], "");
  EXPECT_EQ(ExtraiParametros("CODIGO = :CODIGO", names), 0);
  EXPECT_EQ(names[0], "CODIGO");
  // The result is the index of the last name, not a count: two parameters give 1, and none gives
  // -1.
  EXPECT_EQ(ExtraiParametros("A = :A and B = :B", names), 1);
  EXPECT_EQ(names[1], "B");
  EXPECT_EQ(ExtraiParametros("A = 1 and B >= :", names), -1); // ":" at the end names nothing
  // The array has room for indexes 0 to 50. With 51 names the last one, P50, just fits; with 52
  // the extra one, P51, is dropped and the result stays 50.
  for (int count : {51, 52}) {
    std::string filter;
    for (int i = 0; i < count; ++i)
      filter += (i ? " or F = :P" : "F = :P") + std::to_string(i);
    EXPECT_EQ(ExtraiParametros(filter, names), 50) << count;
    EXPECT_EQ(names[50], "P50");
  }
}

TEST_F(DatasetRoutines, MasterFilters) {
  // Dates enter the filter as text in the current format, so 1 February 2008 has to come out as
  // 01/02/2008. A day and month in the other order would show.
  FormatSettings = TestTools::BrazilianFormat();
  Execute("create table M (CODIGO integer, DATA date, NOME varchar(20), MARCA varchar(20))");
  DbDriver::TDbParam date;
  date.Type = ftDate;
  date.Value = DbDriver::TDbValue::OfFloat(DbDriver::EncodeDate(2008, 2, 1));
  // Both texts are chosen to upset replacement. The quote in O'Brien has to be doubled again in
  // the filter, and x:DATA looks like a parameter once it has been put in, so inserted values must
  // not be searched again.
  Execute("insert into M values (7, ?, 'O''Brien', 'x:DATA')", {date});
  auto *master = Add<TZReadOnlyQuery>("select CODIGO, DATA, NOME, MARCA from M");
  auto *source = new TDataSource(form.get());
  source->SetDataSet(master);
  // One unknown field leaves the whole filter as it was: CODIGO has a value in the fourth case,
  // but it is not filled in either, and the result is false. A filter without parameters succeeds
  // unchanged.
  struct Case {
    std::string filter, result;
    bool ok;
  } cases[] = {
      {"CODIGO = :CODIGO and DATA >= :DATA", "CODIGO = 7 and DATA >= '01/02/2008'", true},
      {"NOME = :NOME", "NOME = 'O''Brien'", true},
      {"MARCA = :MARCA and DATA = :DATA", "MARCA = 'x:DATA' and DATA = '01/02/2008'", true},
      {"CODIGO = :CODIGO and FALTA = :FALTA", "CODIGO = :CODIGO and FALTA = :FALTA", false},
      {"CODIGO = 1", "CODIGO = 1", true},
  };
  for (const Case &c : cases) {
    auto *detail = Add<TZQuery>("select 1 as CODIGO");
    detail->SetDataSource(source);
    detail->Filter = c.filter;
    detail->Filtered = true;
    EXPECT_EQ(AplicaFiltroMestre(detail), c.ok) << c.filter;
    EXPECT_EQ(detail->Filter, c.result);
    EXPECT_EQ(master->Active(), c.filter.find(':') != std::string::npos); // opened for its values
    // Closed again so that the next case shows for itself whether the routine opens the master.
    master->Close();
  }
  // Filtered is not set here, so the parameter stays in place and the call still succeeds.
  auto *unfiltered = Add<TZQuery>("select 1 as CODIGO");
  unfiltered->SetDataSource(source);
  unfiltered->Filter = "CODIGO = :CODIGO";
  EXPECT_TRUE(AplicaFiltroMestre(unfiltered));
  EXPECT_EQ(unfiltered->Filter, "CODIGO = :CODIGO");
}

TEST_F(DatasetRoutines, OpeningAFormsDatasets) {
  // Starts from the desktop kind to show that AbreTodos clears it before preparing the datasets;
  // otherwise the missing table would get no index order.
  UConstantes::TipoBanco = "fbdParadox";
  TZTable *missing = Table("NO_SUCH_TABLE");
  auto *query = Add<TZReadOnlyQuery>("select 1 as A");
  auto *skipped = Add<TZReadOnlyQuery>("select 1 as A", 1);
  // A table that cannot be opened does not stop the others or turn the result false. False is the
  // answer to a null form.
  EXPECT_TRUE(AbreTodos(form.get()));
  EXPECT_EQ(UConstantes::TipoBanco, "");
  EXPECT_FALSE(missing->Active());
  EXPECT_EQ(missing->IndexFieldNames, "IS_NO_SUCH_TABLE"); // prepared for a server database
  EXPECT_TRUE(query->Active());
  EXPECT_FALSE(skipped->Active());
  EXPECT_FALSE(AbreTodos(nullptr));
  InitializeUnit();
  EXPECT_EQ(pAbreTodos, &AbreTodos);
  EXPECT_EQ(pFechaTodos, &FechaTodos);
  EXPECT_EQ(pAbreComCursor, &AbreComCursor);
  EXPECT_EQ(pFechaDataSet, &FechaDataSet);
}

} // namespace
