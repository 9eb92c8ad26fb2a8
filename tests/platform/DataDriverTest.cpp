// The driver layer against SQLite, Firebird and PostgreSQL over one schema:
// column kinds, values, nulls, text conversion, streaming, binding, errors.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/data/DbDriver.h"
#include "platform/data/SqlParams.h"
#include "platform/system/SharedLibrary.h"
#include "tests/ChildProcess.h"
#include "tests/platform/DataTestDb.h"

using namespace DbDriver;

namespace {

// Holds one connection and one table of sample items for each test, in the database named by the
// test parameter. SetUp connects and fills the table, the tests read it through All or through
// cursors of their own, and TearDown drops it. Tests that need another table build its name from
// table_ plus a letter and drop it themselves.
class DataDriverTest : public testing::TestWithParam<std::string> {
protected:
  void SetUp() override {
    VLX_REQUIRE_DB(GetParam(), params_);
    conn_ = Connect(params_);
    table_ = DataTestDb::Table("vlx_drv");
    DataTestDb::CreateItems(*conn_, GetParam(), table_);
  }
  void TearDown() override {
    // GoogleTest runs TearDown even when SetUp has skipped or failed, so there may be no
    // connection to drop the table with.
    if (conn_)
      DataTestDb::DropTable(*conn_, table_);
    // The connection goes before the file, so that it no longer holds the database open when the
    // file is removed.
    conn_.reset();
    DataTestDb::RemoveFile(params_);
  }

  // Reads the whole result into memory and lets the cursor go on return. Errors raised by Open or
  // Fetch pass through to the caller, which the tests for failing reads rely on.
  std::vector<std::vector<TDbValue>> All(const std::string &sql,
                                         const std::vector<TDbParam> &params = {}) {
    auto cursor = conn_->Open(sql, params);
    std::vector<std::vector<TDbValue>> rows;
    std::vector<TDbValue> row;
    // The same row is passed to every Fetch; push_back copies it, so the rows already collected
    // stay as they were read.
    while (cursor->Fetch(row))
      rows.push_back(row);
    return rows;
  }

  // Servers differ in the case they give to unquoted names: Firebird reports ID, PostgreSQL id.
  // Folding lets one expected spelling serve every driver.
  static std::string Upper(std::string s) { return SqlParams::FoldName(s); }

  TDbConnectParams params_;
  std::unique_ptr<TDbConnectionDriver> conn_;
  std::string table_;
};

TEST_P(DataDriverTest, ColumnKindsAndSizes) {
  auto cursor =
      conn_->Open("SELECT id, name, price, rate, born, stamp, flag, code, note, data, big FROM " +
                      table_ + " ORDER BY id",
                  {});
  // The entries follow the order of the SELECT list. A size of -1 is not compared: for price only
  // the name, the kind and the scale of 2 count.
  struct {
    const char *name;
    TFieldType type;
    int size;
    int scale;
  } expected[] = {{"ID", ftInteger, 0, 0},   {"NAME", ftString, 30, 0}, {"PRICE", ftBCD, -1, 2},
                  {"RATE", ftFloat, 0, 0},   {"BORN", ftDate, 0, 0},    {"STAMP", ftDateTime, 0, 0},
                  {"FLAG", ftBoolean, 0, 0}, {"CODE", ftString, 5, 0},  {"NOTE", ftMemo, 0, 0},
                  {"DATA", ftBlob, 0, 0},    {"BIG", ftLargeint, 0, 0}};
  const auto &cols = cursor->Columns();
  // A fatal check, because the loop below uses one index for both lists.
  ASSERT_EQ(cols.size(), std::size(expected));
  for (size_t i = 0; i < cols.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(Upper(cols[i].Name), expected[i].name);
    EXPECT_EQ(cols[i].Type, expected[i].type);
    if (expected[i].size >= 0) {
      EXPECT_EQ(cols[i].Size, expected[i].size);
    }
    EXPECT_EQ(cols[i].Scale, expected[i].scale);
  }
  // Column 7 is code, a fixed-width CHAR, and column 1 is name, which varies in length; both are
  // ftString, so only this flag tells them apart.
  EXPECT_TRUE(cols[7].FixedChar);
  EXPECT_FALSE(cols[1].FixedChar);
}

TEST_P(DataDriverTest, ValuesNullsAndText) {
  // The row indexes below depend on ORDER BY id, and the column indexes on the order of the SELECT
  // list.
  auto rows = All("SELECT id, name, price, rate, born, stamp, flag, code, note, data, big FROM " +
                  table_ + " ORDER BY id");
  ASSERT_EQ(rows.size(), 4u);
  const auto &r = rows[0];
  EXPECT_EQ(r[0].Int, 1);
  // The literal is split because a hex escape takes every hex digit after it: without the break,
  // the c of "cia" would become part of the escape.
  EXPECT_EQ(r[1].Bytes, "Ana L\xFA"
                        "cia");
  // Amounts are integers scaled by 10000, so 12.5 is read as 125000 and the -1000 of the second
  // row is -0.1.
  EXPECT_EQ(r[2].Int, 125000);
  EXPECT_DOUBLE_EQ(r[3].Float, 1.25);
  EXPECT_DOUBLE_EQ(r[4].Float, EncodeDate(2008, 2, 1));
  // A time is a fraction of a day and seldom exact in binary, hence a tolerance, which at 1e-9
  // days is under a tenth of a millisecond.
  EXPECT_NEAR(r[5].Float, EncodeDate(2008, 2, 1) + EncodeTime(10, 11, 12, 0), 1e-9);
  EXPECT_EQ(r[6].Int, 1);
  EXPECT_EQ(r[7].Bytes, "AB"); // CHAR padding is not kept
  EXPECT_EQ(r[8].Bytes, "note \xE9");
  // The length is given because the first byte is zero and would otherwise end the text at once.
  EXPECT_EQ(r[9].Bytes, std::string("\x00\x01\xFF", 3));
  EXPECT_EQ(r[10].Int, 5000000000LL);
  EXPECT_EQ(rows[1][2].Int, -1000);
  EXPECT_EQ(rows[1][6].Int, 0);
  EXPECT_FALSE(rows[1][1].Null);
  // Starts at 1, as id is the one column of the third row that holds a value.
  for (size_t i = 1; i < rows[2].size(); ++i)
    EXPECT_TRUE(rows[2][i].Null) << "column " << i;
  EXPECT_EQ(rows[3][1].Bytes, "?b");
}

TEST_P(DataDriverTest, EmptyResultHasColumns) {
  auto cursor = conn_->Open("SELECT id, name FROM " + table_ + " WHERE id < 0", {});
  EXPECT_EQ(cursor->Columns().size(), 2u);
  std::vector<TDbValue> row;
  EXPECT_FALSE(cursor->Fetch(row));
  // Asking again after the end must give false once more, not an error or a row.
  EXPECT_FALSE(cursor->Fetch(row));
}

TEST_P(DataDriverTest, CursorsReadSideBySide) {
  // More rows than one fetch batch, read by two cursors at once.
  std::string many = table_ + "m";
  DataTestDb::Ddl(*conn_, "DROP TABLE " + many, true);
  DataTestDb::Ddl(*conn_, "CREATE TABLE " + many + " (n INTEGER)");
  // Stores 0 to 599, each through a bound parameter, so one cursor can count up while the other
  // counts down.
  for (int i = 0; i < 600; ++i) {
    TDbParam p;
    p.Type = ftInteger;
    p.Value = TDbValue::OfInt(i);
    conn_->Execute("INSERT INTO " + many + " (n) VALUES (" + conn_->Placeholder(0) + ")", {p});
  }
  conn_->Commit();
  auto a = conn_->Open("SELECT n FROM " + many + " ORDER BY n", {});
  auto b = conn_->Open("SELECT n FROM " + many + " ORDER BY n DESC", {});
  std::vector<TDbValue> ra, rb;
  int count = 0;
  while (a->Fetch(ra)) {
    ASSERT_TRUE(b->Fetch(rb));
    EXPECT_EQ(ra[0].Int, count);
    // The second cursor runs backwards: when the first gives 0 this one gives 599, and at 599 it
    // gives 0. A buffer shared between the cursors would break one of the two sequences.
    EXPECT_EQ(rb[0].Int, 599 - count);
    ++count;
  }
  EXPECT_EQ(count, 600);
  // Both cursors must be gone before the table is dropped, since a database can refuse to drop a
  // table that an open statement still reads.
  a.reset();
  b.reset();
  DataTestDb::DropTable(*conn_, many);
}

TEST_P(DataDriverTest, TextOfUnknownTypeAgainstTypedColumns) {
  struct {
    const char *where;
    std::string value;
    int64_t id;
  } cases[] = {
      {"id = ", "2", 2},
      {"big = ", "-7", 2},
      {"name = ", "Bruno", 2},
      {"born = ", "2008-02-01", 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.where + c.value);
    TDbParam p;
    // Type is left at its default, so the driver receives a text with no stated kind and the
    // column it is compared with has to settle the conversion.
    p.Value = TDbValue::OfText(c.value);
    auto rows = All("SELECT id FROM " + table_ + " WHERE " + c.where + conn_->Placeholder(0), {p});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].Int, c.id);
  }
}

// The bound text holds a quote and a whole statement. It must come back byte for byte, and the
// table must have its four rows plus this one.
TEST_P(DataDriverTest, HostileTextStaysData) {
  TDbParam p;
  p.Type = ftString;
  p.Value = TDbValue::OfText("x'); DROP TABLE t;--");
  conn_->Execute("INSERT INTO " + table_ + " (id, name) VALUES (9, " + conn_->Placeholder(0) + ")",
                 {p});
  conn_->Commit();
  auto rows = All("SELECT name FROM " + table_ + " WHERE id = 9");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].Bytes, p.Value.Bytes);
  EXPECT_EQ(All("SELECT id FROM " + table_).size(), 5u);
}

// Drivers that store text bytes unchecked (PostgreSQL checks what it stores).
class DataLegacyTextTest : public DataDriverTest {};

TEST_P(DataLegacyTextTest, BytesThatAreNotUtf8AreCodePage1252) {
  // Old databases keep code page 1252 bytes in columns without a character set.
  std::string column = GetParam() == "firebird" ? "VARCHAR(10) CHARACTER SET NONE" : "VARCHAR(10)";
  // The suffix keeps this table apart from the sample table, which TearDown still has to drop.
  std::string t = table_ + "b";
  DataTestDb::Ddl(*conn_, "DROP TABLE " + t, true);
  DataTestDb::Ddl(*conn_, "CREATE TABLE " + t + " (s " + column + ")");
  TDbParam p;
  p.Type = ftBlob; // raw bytes, as an old program wrote them
  p.Value = TDbValue::OfText("Jo\xE3o");
  conn_->Execute("INSERT INTO " + t + " (s) VALUES (" + conn_->Placeholder(0) + ")", {p});
  conn_->Commit();
  auto rows = All("SELECT s FROM " + t);
  ASSERT_EQ(rows.size(), 1u);
  // Byte E3 would open a three-byte sequence in UTF-8, but the letter o cannot continue one, so
  // the text has to be taken as code page 1252.
  EXPECT_EQ(rows[0][0].Bytes, "Jo\xE3o");
  DataTestDb::DropTable(*conn_, t);
}

TEST_P(DataDriverTest, AmountsBeyondTheAmountTypeRaise) {
  // NUMERIC(18,1) holds more than an amount (four decimals in 64 bits) can.
  std::string t = table_ + "a";
  DataTestDb::Ddl(*conn_, "DROP TABLE " + t, true);
  DataTestDb::Ddl(*conn_, "CREATE TABLE " + t + " (amount NUMERIC(18,1))");
  // Scaled by 10000 these come to about 1e21 in size, while 64 bits end near 9.22e18. Both signs
  // are tried because each end of the range needs its own check.
  for (const char *stored : {"99999999999999999.9", "-99999999999999999.9"}) {
    SCOPED_TRACE(stored);
    conn_->Execute("DELETE FROM " + t);
    conn_->Execute("INSERT INTO " + t + " (amount) VALUES (" + stored + ")");
    conn_->Commit();
    try {
      // The rows are not kept: either Open or Fetch may raise, and All passes on the error of
      // both.
      All("SELECT amount FROM " + t);
      ADD_FAILURE() << "read without an error";
    } catch (const EDatabaseError &e) {
      // The message must name the column, folded first because its case depends on the server.
      EXPECT_NE(Upper(e.Message).find("AMOUNT"), std::string::npos) << e.Message;
    }
  }
  // The oversized row has to go first, or the next read would fail on it again.
  conn_->Execute("DELETE FROM " + t);
  conn_->Execute("INSERT INTO " + t + " (amount) VALUES (12345678901234.5)");
  conn_->Commit();
  auto rows = All("SELECT amount FROM " + t);
  ASSERT_EQ(rows.size(), 1u);
  // 12345678901234.5 times 10000, which still fits in 64 bits.
  EXPECT_EQ(rows[0][0].Int, 123456789012345000LL);
  DataTestDb::DropTable(*conn_, t);
}

TEST_P(DataDriverTest, ErrorsAreDatabaseErrors) {
  // No Fetch follows, so the error has to come from Open itself.
  EXPECT_THROW(conn_->Open("SELECT nothing FROM no_such_table_here", {}), EDatabaseError);
  // The connection stays usable after a failed statement.
  EXPECT_EQ(All("SELECT id FROM " + table_).size(), 4u);
}

// Each name is both the test parameter and the key by which the fixture picks its database.
INSTANTIATE_TEST_SUITE_P(Drivers, DataDriverTest,
                         testing::Values("sqlite", "firebird", "postgresql"));

// Servers with a login.
class DataLoginTest : public DataDriverTest {};

TEST_P(DataLoginTest, LoginErrorHidesPassword) {
  // Starts from parameters that work, so that the login is the only thing wrong.
  TDbConnectParams p = params_;
  p.Password = "Wr0ngSecret";
  // The user name contains the password on purpose. Servers often repeat the user name in a login
  // error, so the password must be missing from the whole message, not just from a password field.
  p.User = "vlx_no_user_Wr0ngSecret";
  try {
    Connect(p);
    FAIL() << "a wrong login connected";
  } catch (const EDatabaseError &e) {
    EXPECT_EQ(e.Message.find("Wr0ngSecret"), std::string::npos) << e.Message;
    // An empty message would also hide the password, but would tell the user nothing.
    EXPECT_FALSE(e.Message.empty());
  }
}

// A derived fixture inherits SetUp and the helpers but not the tests of its base, so each needs
// its own list of drivers and runs just the tests declared for it.
INSTANTIATE_TEST_SUITE_P(Drivers, DataLegacyTextTest, testing::Values("sqlite", "firebird"));
INSTANTIATE_TEST_SUITE_P(Servers, DataLoginTest, testing::Values("firebird", "postgresql"));

// Run in a fresh process by PostgresClientLoadsWhenNeeded: the PostgreSQL
// client library is mapped only once a connection asks for it, and a refused
// connection is still a database error.
CHILD_TEST(DataDriver, PostgresClientLoadsWhenNeededInChild) {
  // RTLD_NOLOAD only asks whether the library is already mapped and never loads it. This must run
  // before Connect, and in a process where no other test has used PostgreSQL.
  ASSERT_EQ(dlopen("libpq.so.5", RTLD_LAZY | RTLD_NOLOAD), nullptr);
  TDbConnectParams p;
  p.Protocol = "postgresql";
  p.HostName = "127.0.0.1";
  p.Port = 1; // nothing listens there
  p.Database = "none";
  p.User = "nobody";
  p.Password = "secret";
  EXPECT_THROW(Connect(p), EDatabaseError);
  // The same question after the refused connection: the library is now mapped, which shows that
  // Connect got as far as loading it.
  EXPECT_NE(dlopen("libpq.so.5", RTLD_LAZY | RTLD_NOLOAD), nullptr);
}

TEST(DataDriver, PostgresClientLoadsWhenNeeded) {
  EXPECT_TRUE(
      RunTestInChild("DataDriver.PostgresClientLoadsWhenNeededInChild", CurrentEnvironment()));
}

// A client library that cannot be loaded, or lacks a function the driver
// calls, fails the connection with a database error naming the driver and
// what is missing.
TEST(DataDriver, ClientLibraryFaultsNameWhatIsMissing) {
  // The loader raises through a function it is given, so its caller chooses the exception type,
  // here a database error.
  constexpr SharedLibrary::TRaise raise = &SharedLibrary::Raise<EDatabaseError>;
  // Runs the call and returns the text of its error, or "no error", so that a call that wrongly
  // succeeds shows up as a text mismatch.
  auto message = [](auto &&load) {
    try {
      load();
    } catch (const EDatabaseError &e) {
      return e.Message;
    }
    return std::string("no error");
  };
  // rfind with position 0 yields 0 only when the message begins with this text, so the system's
  // own reason may follow it.
  EXPECT_EQ(message([] {
              SharedLibrary::Open("PostgreSQL", "libvlx-absent.so.7", raise);
            }).rfind("PostgreSQL: cannot load the client library: libvlx-absent.so.7", 0),
            0u);
  // The C library is sure to be present, which allows the lookup of functions to be tested without
  // a PostgreSQL client installed.
  void *libc = SharedLibrary::Open("PostgreSQL", "libc.so.6", raise);
  EXPECT_EQ(SharedLibrary::Function(libc, "PostgreSQL", "getpid", raise),
            reinterpret_cast<void *>(&getpid));
  EXPECT_EQ(message([&] { SharedLibrary::Function(libc, "PostgreSQL", "PQvlxAbsent", raise); }),
            "PostgreSQL: the client library lacks PQvlxAbsent");
}

// SQLite keeps what it cannot convert to a column's type as it was written:
// such a cell converts strictly, or the read fails naming the column.
TEST(DataDriver, SqliteTypedColumnsConvertStrictly) {
  TDbConnectParams params;
  DataTestDb::Params("sqlite", params);
  auto conn = Connect(params);
  conn->Execute("CREATE TABLE cells (qty INTEGER, flag BOOLEAN, price NUMERIC(15,2), rate REAL)");
  // Each stored text is an SQL literal. SQLite turns '12' and 12.0 into the integer 12 in an
  // INTEGER column but leaves '12x' and blobs as they are. The price 922337203685478 fails
  // because, times 10000, it just passes the largest 64-bit integer.
  struct {
    const char *column;
    const char *stored;
    bool fails;
    int64_t asInt; // Int, or Float times 100 for rate
  } cases[] = {
      {"qty", "'12'", false, 12},       {"qty", "5000000000", false, 5000000000LL},
      {"qty", "12.0", false, 12},       {"qty", "'12x'", true, 0},
      {"qty", "'abc'", true, 0},        {"qty", "12.5", true, 0},
      {"qty", "x'3132'", true, 0},      {"flag", "'true'", false, 1},
      {"flag", "'TRUE'", false, 1},     {"flag", "'1'", false, 1},
      {"flag", "1", false, 1},          {"flag", "'false'", false, 0},
      {"flag", "'FALSE'", false, 0},    {"flag", "'0'", false, 0},
      {"flag", "0", false, 0},          {"flag", "'yes'", true, 0},
      {"price", "12.5", false, 125000}, {"price", "'12.50'", false, 125000},
      {"price", "-7", false, -70000},   {"price", "'abc'", true, 0},
      {"price", "1e20", true, 0},       {"price", "922337203685478", true, 0},
      {"rate", "'1.5'", false, 150},    {"rate", "'abc'", true, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.column) + " holding " + c.stored);
    // Leaves one row per case, so the cell read is the one just written.
    conn->Execute("DELETE FROM cells");
    // The value is written into the statement rather than bound, so that SQLite sees the literal's
    // own type.
    conn->Execute("INSERT INTO cells (" + std::string(c.column) + ") VALUES (" + c.stored + ")");
    // Open stands outside the try: a bad cell must fail in Fetch, when its row is read.
    auto cursor = conn->Open("SELECT " + std::string(c.column) + " FROM cells", {});
    std::vector<TDbValue> row;
    if (c.fails) {
      try {
        cursor->Fetch(row);
        FAIL() << "read without an error";
      } catch (const EDatabaseError &e) {
        EXPECT_NE(e.Message.find(c.column), std::string::npos) << e.Message;
      }
      // A failed read leaves no value to compare.
      continue;
    }
    ASSERT_TRUE(cursor->Fetch(row));
    if (std::string(c.column) == "rate") {
      // The table holds integers, so 1.5 is listed as 150.
      EXPECT_DOUBLE_EQ(row[0].Float * 100, static_cast<double>(c.asInt));
    } else {
      EXPECT_EQ(row[0].Int, c.asInt);
    }
  }
  conn.reset();
  DataTestDb::RemoveFile(params);
}

TEST(DataDriver, UnknownProtocolIsNamed) {
  TDbConnectParams p;
  p.Protocol = "oracle-9i";
  try {
    Connect(p);
    FAIL();
  } catch (const EDatabaseError &e) {
    EXPECT_NE(e.Message.find("oracle-9i"), std::string::npos);
  }
}

TEST(DataDriver, DatesAndAmounts) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
  EXPECT_EQ(EncodeDate(2008, 2, 1), 39479);
  int y, m, d;
  // Covers days before, at and after day zero, up to 2958465, which is 31 December 9999.
  for (int day : {-1000, 0, 1, 39479, 60000, 2958465}) {
    DecodeDate(day, y, m, d);
    EXPECT_EQ(EncodeDate(y, m, d), day);
  }
  EXPECT_THROW(EncodeDate(2007, 2, 29), EConvertError);
  EXPECT_EQ(FormatIsoDateTime(39479.5, ftDateTime), "2008-02-01 12:00:00.000");
  // The zone offset is accepted but does not shift the time: noon at +02 stays noon, 39479.5.
  EXPECT_DOUBLE_EQ(ParseIsoDateTime("2008-02-01 12:00:00+02", ftDateTime), 39479.5);
  EXPECT_THROW(ParseIsoDateTime("2008-13-01", ftDate), EConvertError);
  int64_t s = 0;
  // Digits past the fourth decimal are rounded: -12.34567 is -123456.7 when scaled and becomes
  // -123457.
  EXPECT_TRUE(TextToScaled("-12.34567", s));
  EXPECT_EQ(s, -123457);
  EXPECT_EQ(ScaledToText(-123457), "-12.3457");
  // Trailing zeros are dropped, so 12.5000 is written as 12.5.
  EXPECT_EQ(ScaledToText(125000), "12.5");
  // Exponents are refused, and so is a number too large for 64 bits; both return false and raise
  // nothing.
  EXPECT_FALSE(TextToScaled("1e5", s));
  EXPECT_FALSE(TextToScaled("99999999999999999999", s));
}

} // namespace
