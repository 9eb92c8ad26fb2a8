// The data module: its creation from the authentication file and the settings
// files, the directory rules, its failures, and connecting on request to a
// real database of each kind.
#include <gtest/gtest.h>

#include "platform/data/ZDataset.h"
#include "platform/streaming/ComponentReader.h"
#include "service/UDados.h"
#include "service/UFormataExtenso.h"
#include "service/Unit1.h"
#include "tests/platform/DataTestDb.h"
#include "tests/service/ServiceTestTools.h"

using ServiceTestTools::AuthPacket;
using ServiceTestTools::TProgramDir;
using ServiceTestTools::TRow;
using ServiceTestTools::TScratchDir;
using ServiceTestTools::WriteFile;
using UFormataExtenso::Crypt;

namespace {

// A program folder with vellix.dat, a request directory, and the web module
// that hands the directory over.
class DataModule : public testing::Test {
public:
  // Members are built in this order and destroyed in reverse. The two folders need scratch,
  // program needs bin, and web goes away before the folders do.
  TScratchDir scratch;
  std::string bin = scratch.Make("bin");
  std::string rel = scratch.Make("rel");
  TProgramDir program{bin};
  TOwned<TWebModule1> web{new TWebModule1(nullptr)};

  void SetUp() override {
    // The module under test reaches the request directory through this global, so it has to be set
    // before Create. The global does not own the web module; the fixture does.
    Unit1::WebModule1 = web.get();
    web->DiretorioRelatorios = rel;
    WriteFile(bin + "/vellix.dat", "connect_timeout=5\r\napplication_name=vellix\r\n");
  }
  // Frees the module a test has left behind. Tests that free it themselves end with FormDados
  // null, so nothing is freed twice. This runs before the fixture's members are destroyed, so the
  // folders and the web module still exist.
  void TearDown() override {
    if (UDados::FormDados)
      UDados::FormDados->Free();
  }

  // Takes plain values and stores the three credentials as cipher text, under the key in force at
  // the moment of the call. A vlx.ini already in the program folder therefore changes the result,
  // or makes the call throw if its key is empty. The service login is the same in each row: vlx
  // with s3nha@vlx.
  static TRow Row(const std::string &drive, const std::string &host, const std::string &port,
                  const std::string &database, const std::string &user,
                  const std::string &password) {
    return {{"servidor", host},
            {"Drive", drive},
            {"Usuario", user},
            {"banco", database},
            {"porta", port},
            {"password", Crypt("C", password)},
            {"soap_user", Crypt("C", "vlx")},
            {"soap_password", Crypt("C", "s3nha@vlx")}};
  }
  // The field list is for packets that declare other fields than the usual ones: the missing-field
  // case passes seven names and so leaves soap_user out, although its row still has a value for
  // it.
  void WriteAuth(const std::vector<TRow> &rows, std::vector<std::string> fields = {}) {
    WriteFile(rel + "/Auvellix.xml", AuthPacket(rows, std::move(fields)));
  }
  // CreateForm fills the global itself, and the tests read it from there. If the set-up fails, the
  // exception passes through to the caller and the global is null afterwards.
  TFormDados *Create() {
    Forms::Application().CreateForm(UDados::FormDados);
    return UDados::FormDados;
  }
};

} // namespace

TEST(DataModuleDirectory, LocalFolders) {
  struct Case {
    std::string given, local; // local "!": EInOutError
  } cases[] = {
      {"/srv/rel", "/srv/rel"},
      {"\\srv\\rel", "/srv/rel"}, // a share becomes an absolute path
      {"\\\\srv\\rel\\", "/srv/rel/"},
      {"rel\\vendas", "rel/vendas"},
      {"rel\xE9\\a", "rel\xE9/a"}, // code page 1252 bytes stay as they are
      {"\\", "/"},
      {"", ""},
      {"C:\\rel", "!"},
      {"c:", "!"},
      {"z:rel", "!"},
  };
  for (const Case &c : cases) {
    if (c.local == "!") {
      try {
        UDados::DiretorioLocal(c.given);
        ADD_FAILURE() << c.given << " was accepted";
      } catch (const EInOutError &e) {
        EXPECT_NE(e.Message.find("drive letter"), std::string::npos) << e.Message;
      }
    } else {
      EXPECT_EQ(UDados::DiretorioLocal(c.given), c.local) << c.given;
    }
  }
}

// The host holds the literal text &amp; and quotes. It has to be escaped once when written and
// decoded once when read; decoding twice would turn it into db&"1" and fail the comparison.
TEST_F(DataModule, ReadsEverythingAndWaitsToConnect) {
  // Entities, code page 1252 bytes and the second row that does not count.
  WriteAuth({Row("postgresql-9", "db&amp;\"1\"", "5433", "/srv/relat\xF3rios/base.fdb", "Jo\xE3o",
                 "p\xE1ss<w>rd"),
             Row("sqlite-3", "segundo", "1", "/tmp/other.db", "outro", "outra")});
  // The two settings files live in different places: vellix.ini in the program folder,
  // vellixschema.ini in the request directory. CAMINHO is kept as written, so its drive letter is
  // no error here, unlike one in the request directory.
  WriteFile(bin + "/vellix.ini", "[BANCO]\r\nCAMINHO=C:\\Vellix\\dados\r\n");
  WriteFile(rel + "/vellixschema.ini", "[BASE]\r\nSCHEMA=vendas\r\n");

  TFormDados *dados = Create();
  ASSERT_NE(dados, nullptr);
  EXPECT_EQ(dados->Name(), "FormDados");
  // The module can be found by name as long as it lives. The checks at the end of the test show
  // that freeing it clears both this entry and the global.
  EXPECT_EQ(ComponentReader::FindModule("FormDados"), dados);
  EXPECT_EQ(dados->FindComponent("VConnection"), dados->VConnection);
  TZConnection &c = *dados->VConnection;
  EXPECT_EQ(c.HostName, "db&amp;\"1\"");
  EXPECT_EQ(c.Protocol, "postgresql-9");
  EXPECT_EQ(c.Database, "/srv/relat\xF3rios/base.fdb");
  EXPECT_EQ(c.User, "Jo\xE3o");
  EXPECT_EQ(c.Port, 5433);
  EXPECT_EQ(c.Password, "p\xE1ss<w>rd");
  EXPECT_EQ(c.Catalog, "vendas");
  EXPECT_EQ(c.Properties.Text(), "connect_timeout=5\r\napplication_name=vellix\r\n");
  EXPECT_EQ(c.TransactIsolationLevel, tiReadCommitted);
  // Creation fills in the connection's settings without opening it. That is why the tests can name
  // hosts and files that do not exist; Conecta is the call that connects.
  EXPECT_FALSE(c.Connected());
  EXPECT_EQ(dados->Caminho, "C:\\Vellix\\dados");
  EXPECT_EQ(dados->DiretorioRelatorios, rel);

  // What the request handler compares: the first row, open at creation.
  ASSERT_TRUE(dados->Autenticacao->Active());
  EXPECT_TRUE(dados->Autenticacao->ReadOnly);
  // The fields still hold cipher text, so a reader has to decipher them before comparing.
  // Comparing two cipher texts would not work, because encryption starts from a random value.
  EXPECT_EQ(Crypt("D", dados->Autenticacaosoap_user->AsString()), "vlx");
  EXPECT_EQ(Crypt("D", dados->Autenticacaosoap_password->AsString()), "s3nha@vlx");
  ASSERT_EQ(dados->Autenticacao->FieldCount(), 8);
  // The order is the module's own, with soap_password before soap_user, although Row names them
  // the other way round. Code that reads fields by position depends on it.
  const char *order[] = {"servidor", "Drive",    "Usuario",       "banco",
                         "porta",    "password", "soap_password", "soap_user"};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(dados->Autenticacao->Fields(i)->FieldName, order[i]);
  // A cipher text takes two characters for the start value and two for each plain one, so a size
  // of 20 is room for nine plain characters: 2 + 2 * 9.
  EXPECT_EQ(dados->Autenticacaosoap_user->Size, 20);
  EXPECT_EQ(dados->Autenticacaoservidor->Size, 100);

  dados->Free();
  EXPECT_EQ(UDados::FormDados, nullptr);
  EXPECT_EQ(ComponentReader::FindModule("FormDados"), nullptr);
}

TEST_F(DataModule, OptionalSettingsAndPasswords) {
  // No vellix.ini, no schema file, no stored password: all empty, no failure.
  TRow row = Row("sqlite-3", "", "0", "x.db", "", "");
  // Row would store an empty string here, since the cipher of an empty text is empty. Erasing the
  // entry leaves the row without a password value, which has to read as an empty password too.
  row.erase("password");
  WriteAuth({row});
  TFormDados *dados = Create();
  ASSERT_NE(dados, nullptr);
  EXPECT_EQ(dados->Caminho, "");
  EXPECT_EQ(dados->VConnection->Catalog, "");
  EXPECT_EQ(dados->VConnection->Password, "");
  dados->Free();

  // A password longer than 255 characters is cut there.
  std::string longPassword(300, 'k');
  // Index 254 is the 255th character, the last one kept. Giving it code 255 makes a cut one place
  // too early show in the comparison, and also takes the highest code through the cipher.
  longPassword[254] = '\xFF';
  WriteAuth({Row("sqlite-3", "", "0", "x.db", "", longPassword)});
  dados = Create();
  EXPECT_EQ(dados->VConnection->Password, longPassword.substr(0, 255));
  dados->Free();
}

TEST_F(DataModule, ShareDirectoryServesBothFiles) {
  std::string share = scratch.Make("share\xE7");
  // The same path spelled with backslashes, as a share would be. The files are written through the
  // real path, so they are found only if the module converts the spelling before it opens them.
  std::string given = share;
  for (char &ch : given)
    if (ch == '/')
      ch = '\\';
  ASSERT_EQ(given[0], '\\');
  web->DiretorioRelatorios = given;
  WriteFile(share + "/Auvellix.xml", AuthPacket({Row("sqlite-3", "", "0", "share.db", "", "")}));
  WriteFile(share + "/vellixschema.ini", "[BASE]\r\nSCHEMA=s1\r\n");
  TFormDados *dados = Create();
  EXPECT_EQ(dados->VConnection->Database, "share.db");
  EXPECT_EQ(dados->VConnection->Catalog, "s1");
  // The property keeps the spelling that was handed over; the converted path is used for opening
  // the files.
  EXPECT_EQ(dados->DiretorioRelatorios, given);
}

// With an argument present, the authentication file and the web module's directory are left
// unread, while vellix.ini still supplies Caminho. The file written here names sqlite-3, so
// finding firebird-1.5 below proves that the connection kept its built-in settings.
TEST_F(DataModule, CommandLineArgumentsSkipTheSetUp) {
  WriteAuth({Row("sqlite-3", "", "0", "x.db", "", "")});
  WriteFile(bin + "/vellix.ini", "[BANCO]\r\nCAMINHO=c1\r\n");
  std::remove((bin + "/vellix.dat").c_str()); // not even looked for
  SetCommandLine({".XLS"});
  TFormDados *dados = Create();
  ASSERT_NE(dados, nullptr);
  EXPECT_EQ(dados->Caminho, "c1");
  EXPECT_EQ(dados->DiretorioRelatorios, "");
  EXPECT_EQ(dados->VConnection->Protocol, "firebird-1.5");
  EXPECT_EQ(dados->VConnection->HostName, "localhost");
  EXPECT_EQ(dados->VConnection->User, "SYSDBA");
  EXPECT_EQ(dados->VConnection->Password, "");
  try {
    // The dataset was given neither a file nor a packet in this mode, so opening it has to fail
    // with a message rather than yield an empty set.
    dados->Autenticacao->Open();
    ADD_FAILURE() << "opened without data";
  } catch (const EDatabaseError &e) {
    EXPECT_EQ(e.Message, "Missing data provider or data packet");
  }
}

TEST_F(DataModule, Failures) {
  enum TKind { StreamFault, DatabaseFault, ConvertFault, InOutFault, OperationFault, KeyFault };
  // An authentication file whose database password is stored as given.
  auto storedPassword = [](const char *stored) {
    // Returns an arrange step that replaces the enciphered password with the raw text. The pointer
    // is captured by value and comes from a string literal, so it is still valid when the step
    // runs later.
    return [stored](DataModule &t) {
      TRow row = Row("sqlite-3", "", "0", "x.db", "", "");
      row["password"] = stored;
      t.WriteAuth({row});
    };
  };
  struct Case {
    const char *what;
    std::function<void(DataModule &)> arrange;
    TKind kind;
    std::string message;          // a part of the message
    const char *hidden = nullptr; // a stored text the message never shows
  } cases[] = {
      {"no authentication file",
       [](DataModule &t) { std::remove((t.rel + "/Auvellix.xml").c_str()); }, StreamFault,
       "Auvellix.xml"},
      {"a folder in place of the authentication file",
       [](DataModule &t) {
         // The name must be free before a folder can take it, because the loop has just written a
         // good file there.
         std::remove((t.rel + "/Auvellix.xml").c_str());
         std::filesystem::create_directory(t.rel + "/Auvellix.xml");
       },
       StreamFault, "Auvellix.xml\". Is a directory"},
      {"a folder in place of vlx.ini",
       [](DataModule &t) { std::filesystem::create_directory(t.bin + "/vlx.ini"); }, StreamFault,
       "vlx.ini\". Is a directory"},
      {"a missing field",
       [](DataModule &t) {
         t.WriteAuth(
             {Row("sqlite-3", "", "0", "x.db", "", "")},
             {"servidor", "Drive", "Usuario", "banco", "porta", "password", "soap_password"});
       },
       DatabaseFault, "soap_user"},
      {"no port",
       [](DataModule &t) {
         // A row without a port and a row with an empty one fail at different points. The missing
         // value gets as far as the conversion to a number, while the empty text is already
         // refused as packet data, with the field named.
         TRow row = Row("sqlite-3", "", "0", "x.db", "", "");
         row.erase("porta");
         t.WriteAuth({row});
       },
       ConvertFault, "not a valid integer"},
      {"an empty port",
       [](DataModule &t) { t.WriteAuth({Row("sqlite-3", "", "", "x.db", "", "")}); }, DatabaseFault,
       "porta"},
      {"a port that is no number",
       [](DataModule &t) { t.WriteAuth({Row("sqlite-3", "", "30a", "x.db", "", "")}); },
       DatabaseFault, "field porta of row 1 is not an integer", "30a"},
      {"no rows", [](DataModule &t) { t.WriteAuth({}); }, ConvertFault, "not a valid integer"},
      {"a password that is no cipher text", storedPassword("00G1ABCD"), ConvertFault,
       "Field \"password\" of " + rel + "/Auvellix.xml: Invalid cipher text", "00G1ABCD"},
      {"a password of a start value alone", storedPassword("5A"), ConvertFault,
       "Field \"password\" of " + rel + "/Auvellix.xml: Invalid cipher text", "5A"},
      {"no vellix.dat",
       [](DataModule &t) {
         t.WriteAuth({Row("sqlite-3", "", "0", "x.db", "", "")});
         std::remove((t.bin + "/vellix.dat").c_str());
       },
       StreamFault, "vellix.dat"},
      {"a drive letter", [](DataModule &t) { t.web->DiretorioRelatorios = "C:\\rel"; }, InOutFault,
       "drive letter"},
      {"no web module", [](DataModule &) { Unit1::WebModule1 = nullptr; }, OperationFault,
       "web module"},
      {"an empty cipher key",
       [](DataModule &t) {
         // The row has to be written before the key is emptied. Row enciphers the password, and
         // under an empty key that would throw inside the arrange step, outside the try block
         // below.
         t.WriteAuth({Row("sqlite-3", "", "0", "x.db", "", "pw")});
         WriteFile(t.bin + "/vlx.ini", "[Crypt]\r\nKey=\r\n");
       },
       KeyFault, "empty"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::remove((rel + "/Auvellix.xml").c_str());
    // The key file goes before WriteAuth enciphers anything, because an earlier case may have left
    // a folder or an empty key there. On POSIX, remove also deletes an empty folder, which clears
    // what the two folder cases leave behind.
    std::remove((bin + "/vlx.ini").c_str());
    WriteAuth({Row("sqlite-3", "", "0", "x.db", "", "pw")});
    WriteFile(bin + "/vellix.dat", "");
    web->DiretorioRelatorios = rel;
    // Brings back the pointer that the case without a web module sets to null, so a case starts
    // from a working set-up and fails for its own reason alone.
    Unit1::WebModule1 = web.get();
    c.arrange(*this);
    try {
      Create();
      ADD_FAILURE() << "created";
    } catch (const Exception &e) {
      // The casts accept derived classes as well, so a case fixes the family of the exception and
      // the message check below does the rest.
      bool kindOk = false;
      switch (c.kind) {
      case StreamFault: kindOk = dynamic_cast<const EStreamError *>(&e) != nullptr; break;
      case DatabaseFault: kindOk = dynamic_cast<const EDatabaseError *>(&e) != nullptr; break;
      case ConvertFault: kindOk = dynamic_cast<const EConvertError *>(&e) != nullptr; break;
      case InOutFault: kindOk = dynamic_cast<const EInOutError *>(&e) != nullptr; break;
      case OperationFault: kindOk = dynamic_cast<const EInvalidOperation *>(&e) != nullptr; break;
      case KeyFault: kindOk = dynamic_cast<const ECryptKeyError *>(&e) != nullptr; break;
      }
      EXPECT_TRUE(kindOk) << e.ClassName() << ": " << e.Message;
      EXPECT_NE(e.Message.find(c.message), std::string::npos) << e.Message;
      if (c.hidden) {
        EXPECT_EQ(e.Message.find(c.hidden), std::string::npos) << e.Message;
      }
    }
    // The failed module is gone and its name free again.
    EXPECT_EQ(UDados::FormDados, nullptr);
    // If a failed module stayed registered, the next Create would meet a name already in use.
    EXPECT_EQ(ComponentReader::FindModule("FormDados"), nullptr);
  }
}

// ---- Against real databases

namespace {

// Adds the driver name as a parameter. The login tests derive from it to get a suite with a driver
// list of its own, since SQLite has no login to get wrong.
class DataModuleDb : public DataModule, public testing::WithParamInterface<const char *> {};
// The servers with a login.
class DataModuleLogin : public DataModuleDb {};

} // namespace

TEST_P(DataModuleDb, ConnectsOnRequest) {
  const std::string driver = GetParam();
  DbDriver::TDbConnectParams p;
  VLX_REQUIRE_DB(driver, p);
  if (driver == "sqlite")
    p.Database = (scratch / "dados.db").string();
  // The parameters travel the whole way: into the packet as text, the port included, with the
  // password enciphered, and back out through the module into the connection.
  WriteAuth({Row(p.Protocol, p.HostName, std::to_string(p.Port), p.Database, p.User, p.Password)});
  if (driver == "postgresql")
    WriteFile(rel + "/vellixschema.ini", "[BASE]\r\nSCHEMA=public\r\n");

  TFormDados *dados = Create();
  ASSERT_NE(dados, nullptr);
  EXPECT_FALSE(dados->VConnection->Connected());
  dados->Conecta();
  EXPECT_TRUE(dados->VConnection->Connected());
  // A definition's query on the module's connection reads through it.
  auto *query = new TZReadOnlyQuery(dados);
  // The query is owned by the module, so freeing the module at the end frees it too.
  query->SetConnection(dados->VConnection);
  // Firebird requires a FROM clause, and RDB$DATABASE is its system table with exactly one row.
  query->SetSQLText(driver == "firebird" ? "SELECT 6 * 7 AS N FROM RDB$DATABASE"
                                         : "SELECT 6 * 7 AS N");
  query->Open();
  EXPECT_EQ(query->FieldByName("N")->AsInteger(), 42);
  query->Close();
  dados->Free();
  EXPECT_EQ(UDados::FormDados, nullptr);
}

TEST_P(DataModuleLogin, WrongPasswordIsACleanError) {
  const std::string driver = GetParam();
  DbDriver::TDbConnectParams p;
  VLX_REQUIRE_DB(driver, p);
  // A distinctive text, so that finding it in an error message could not be a coincidence.
  const std::string wrong = "Wr0ng-S3cret-" + driver;
  WriteAuth({Row(p.Protocol, p.HostName, std::to_string(p.Port), p.Database, p.User, wrong)});
  // Creation succeeds with a wrong password, since nothing is sent to the server before Conecta.
  TFormDados *dados = Create();
  ASSERT_NE(dados, nullptr);
  try {
    dados->Conecta();
    ADD_FAILURE() << "connected with a wrong password";
  } catch (const EDatabaseError &e) {
    EXPECT_FALSE(e.Message.empty());
    EXPECT_EQ(e.Message.find(wrong), std::string::npos) << e.Message;
    EXPECT_EQ(e.Message.find(Crypt("C", wrong).substr(2)), std::string::npos);
  }
  EXPECT_FALSE(dados->VConnection->Connected());
}

INSTANTIATE_TEST_SUITE_P(Drivers, DataModuleDb, testing::Values("sqlite", "firebird", "postgresql"),
                         [](const auto &info) { return std::string(info.param); });
INSTANTIATE_TEST_SUITE_P(Drivers, DataModuleLogin, testing::Values("firebird", "postgresql"),
                         [](const auto &info) { return std::string(info.param); });
