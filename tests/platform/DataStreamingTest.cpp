// Datasets, fields, parameters, data sources and connections read from a
// definition stream: stored properties land, references resolve, and stored
// Active and Connected take effect once loading ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/data/DBClient.h"
#include "platform/data/DataClasses.h"
#include "platform/data/ZDataset.h"
#include "platform/streaming/ComponentReader.h"
#include "platform/streaming/FormText.h"
#include "platform/system/Streams.h"

namespace {

// Loads components from form text and checks what they do once loaded. Read parses the text,
// writes it in binary resource form and lets ComponentReader fill the given root from that, so the
// text parser and the binary reader are both exercised. The classes must be registered beforehand,
// because the reader creates components by class name. One test opens linked datasets on a real
// SQLite file, and the other resolves a connection held by a separate module.
void Read(const std::string &text, TComponent *root) {
  std::string bytes = FormData::WriteResource(FormText::Parse(text));
  TBytesStream s(bytes);
  ComponentReader::ReadComponentRes(s, root);
}

TEST(DataStreaming, DefinitionOpensItsDatasetsWhenLoaded) {
  DataClasses::RegisterClasses();
  std::string file = testing::TempDir() + "vlx_stream_" + std::to_string(getpid()) + ".db";
  // A file left by an earlier process with the same id would make CREATE TABLE fail.
  std::remove(file.c_str());
  {
    // Limited to this block, so that the driver is gone before the loaded connection opens the
    // file.
    auto driver = DbDriver::Connect({"sqlite", "", 0, file, "", "", "", {}});
    driver->Execute("CREATE TABLE t (id INTEGER, name VARCHAR(20), amount NUMERIC(9,2))");
    driver->Execute("INSERT INTO t VALUES (1, 'um', 1.5), (2, 'dois', 2.25), (3, 'tres', 3)");
  }
  TOwned<TComponent> root(new TComponent(nullptr));
  // The query comes before the connection it names, as definitions may order them.
  Read("object Form: TForm\n"
       "  object Master: TZReadOnlyQuery\n"
       "    Connection = Conn\n"
       "    SQL.Strings = (\n"
       "      'SELECT id, name, amount FROM t'\n"
       "      'WHERE id >= :FROM_ID ORDER BY id')\n"
       "    Params = <\n"
       "      item\n"
       "        DataType = ftInteger\n"
       "        Name = 'FROM_ID'\n"
       "        ParamType = ptUnknown\n"
       "        Value = 2\n"
       "      end>\n"
       "    Filter = 'ID <> 3'\n"
       "    Filtered = True\n"
       "    Active = True\n"
       "    Left = 10\n"
       "    Top = 20\n"
       "    object MasterID: TIntegerField\n"
       "      FieldName = 'ID'\n"
       "      DisplayFormat = '000'\n"
       "    end\n"
       "    object MasterAMOUNT: TBCDField\n"
       "      DisplayLabel = 'Valor'\n"
       "      FieldName = 'AMOUNT'\n"
       "      Precision = 9\n"
       "      Size = 2\n"
       "    end\n"
       "  end\n"
       "  object Conn: TZConnection\n"
       "    Protocol = 'sqlite-3'\n"
       "    Database = '" +
           file +
           "'\n"
           "    Properties.Strings = (\n"
           "      'codepage=UTF8')\n"
           "    TransactIsolationLevel = tiReadCommitted\n"
           "    Connected = True\n"
           "  end\n"
           "  object Source: TDataSource\n"
           "    DataSet = Master\n"
           "  end\n"
           "  object Detail: TZReadOnlyQuery\n"
           "    Connection = Conn\n"
           "    DataSource = Source\n"
           "    SQL.Strings = (\n"
           "      'SELECT name FROM t WHERE id = :ID')\n"
           "    Active = True\n"
           "  end\n"
           "end\n",
       root.get());
  auto *conn = static_cast<TZConnection *>(root->FindComponent("Conn"));
  auto *master = static_cast<TZReadOnlyQuery *>(root->FindComponent("Master"));
  auto *detail = static_cast<TZReadOnlyQuery *>(root->FindComponent("Detail"));
  ASSERT_TRUE(conn && master && detail);
  EXPECT_TRUE(conn->Connected());
  EXPECT_EQ(conn->TransactIsolationLevel, tiReadCommitted);
  EXPECT_EQ(conn->Properties.Values("codepage"), "UTF8");
  ASSERT_TRUE(master->Active());
  // The definition declares two fields, so the third column, name, gets none.
  EXPECT_EQ(master->FieldCount(), 2);
  // FROM_ID = 2 selects rows 2 and 3, and the filter removes 3. The key 2 then goes through the
  // format '000'.
  EXPECT_EQ(master->FieldByName("ID")->DisplayText(), "002");
  EXPECT_EQ(master->FieldByName("AMOUNT")->DisplayLabel(), "Valor");
  EXPECT_EQ(master->FieldByName("AMOUNT")->AsString(), "2.25");
  EXPECT_EQ(master->ParamByName("from_id")->DataType, ftInteger);
  ASSERT_TRUE(detail->Active());
  // Detail has no stored parameter: its :ID comes through Source from the current master row, 2.
  EXPECT_EQ(detail->FieldByName("NAME")->AsString(), "dois");
  master->Next();
  EXPECT_TRUE(master->Eof()); // 'tres' is filtered out
  EXPECT_EQ(master->RecordCount(), 1);
  // Freeing what a reference names clears the reference.
  root->FindComponent("Source")->Free();
  EXPECT_EQ(detail->DataSource(), nullptr);
  // Closes the connection before the database file is deleted.
  root.reset();
  std::remove(file.c_str());
}

TEST(DataStreaming, ReferenceToAnotherModulesConnection) {
  DataClasses::RegisterClasses();
  TOwned<TComponent> dados(new TComponent(nullptr));
  dados->SetName("FormDados");
  auto *vconn = new TZConnection(dados.get());
  vconn->SetName("VConnection");
  // Makes the module known to the reader, which looks up the part before the dot in
  // FormDados.VConnection.
  ComponentReader::AddModule(dados.get());
  TOwned<TComponent> root(new TComponent(nullptr));
  Read("object Form: TForm\n"
       "  object Q: TZQuery\n"
       "    Connection = FormDados.VConnection\n"
       "    SQL.Strings = ('SELECT :DIA')\n"
       "    ParamData = <\n"
       "      item\n"
       "        DataType = ftDate\n"
       "        Name = 'DIA'\n"
       "        ParamType = ptInput\n"
       "      end>\n"
       "  end\n"
       "end\n",
       root.get());
  auto *q = static_cast<TZQuery *>(root->FindComponent("Q"));
  ASSERT_TRUE(q);
  EXPECT_EQ(q->Connection(), vconn);
  // The SQL and the stored item both name DIA; they must end up as one parameter that carries the
  // stored type.
  ASSERT_EQ(q->Params.Count(), 1);
  EXPECT_EQ(q->ParamByName("dia")->DataType, ftDate);
  EXPECT_EQ(q->ParamByName("dia")->ParamType, ptInput);
  // Taken off the reader's list before the module is freed, so that the list does not keep a
  // dangling pointer.
  ComponentReader::RemoveModule(dados.get());
  dados.reset();
  // The connection was freed with its module, and the query in the other tree must have dropped
  // its reference.
  EXPECT_EQ(q->Connection(), nullptr);
}

} // namespace
