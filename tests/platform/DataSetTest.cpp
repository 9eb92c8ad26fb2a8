// Datasets over the three drivers with one schema and the same rows: field
// kinds and texts, the cursor, parameter binding, persistent fields, master
// and detail, filters, names that reach SQL, and the connection's life.
#include <gtest/gtest.h>

#include "platform/data/ZDataset.h"
#include "platform/system/Format.h"
#include "tests/TestTools.h"
#include "tests/platform/DataTestDb.h"

namespace {

// Runs the same dataset checks against SQLite, Firebird and PostgreSQL, with the driver name as
// the test parameter. SetUp connects and has DataTestDb build a table of four rows: one full, one
// with other values, one null but for its key, one with a name outside code page 1252. Tests get
// their datasets from Query, which hangs them on form_, and read whole columns through Column.
// TearDown puts the global FormatSettings back, closes the cursors, drops the table and then frees
// form_. The two plain tests at the end need no server and do not use the fixture.
class DataSetTest : public testing::TestWithParam<std::string> {
protected:
  void SetUp() override {
    // Saved before the macro below, which returns from SetUp on a skip or failure: gtest still
    // runs TearDown then, and TearDown copies saved_ back.
    saved_ = FormatSettings;
    VLX_REQUIRE_DB(GetParam(), params_);
    form_.reset(new TComponent(nullptr));
    conn_ = new TZConnection(form_.get());
    conn_->SetName("Conn");
    conn_->Protocol = params_.Protocol;
    conn_->HostName = params_.HostName;
    conn_->Port = params_.Port;
    conn_->Database = params_.Database;
    conn_->User = params_.User;
    conn_->Password = params_.Password;
    table_ = DataTestDb::Table("vlx_ds");
    // No Connect precedes this call, so Driver() has to bring the connection up by itself;
    // TearDown relies on the same after its Disconnect.
    DataTestDb::CreateItems(conn_->Driver(), GetParam(), table_);
  }
  void TearDown() override {
    FormatSettings = saved_;
    // Null when SetUp was left early for lack of a server, or when a test freed the connection
    // itself, as ConnectionLife does.
    if (conn_) {
      // Open cursors hold the table: close them before it goes.
      conn_->Disconnect();
      DataTestDb::DropTable(conn_->Driver(), table_);
    }
    // The components go before the SQLite file is removed, so that nothing still has it open.
    form_.reset();
    DataTestDb::RemoveFile(params_);
  }

  // The query belongs to form_, so tests leave it to be freed there. It is returned closed, to let
  // a test set parameters, filter or fields first.
  TZReadOnlyQuery *Query(const std::string &sql) {
    auto *q = new TZReadOnlyQuery(form_.get());
    q->SetConnection(conn_);
    q->SetSQLText(sql);
    return q;
  }
  std::string All() const {
    return "SELECT id, name, price, rate, born, stamp, flag, code, note, data, big FROM " + table_ +
           " ORDER BY id";
  }
  // Starts with First, so it can be called again on the same dataset, and leaves the cursor at Eof
  // with the last record current.
  std::vector<std::string> Column(TDataSet &d, const std::string &field) {
    std::vector<std::string> v;
    for (d.First(); !d.Eof(); d.Next())
      v.push_back(d.FieldByName(field)->AsString());
    return v;
  }

  TFormatSettings saved_;
  DbDriver::TDbConnectParams params_;
  TOwned<TComponent> form_;
  // Owned by form_, not by this pointer: a test that frees the connection must set it to null, or
  // TearDown would use it after its end.
  TZConnection *conn_ = nullptr;
  std::string table_;
};

TEST_P(DataSetTest, FieldKindsTextsAndValues) {
  TZReadOnlyQuery *q = Query(All());
  q->Open();
  struct {
    const char *field;
    // Held by reference because the test compares addresses: the field must be of exactly this
    // class, not of a descendant.
    const TClassInfo &cls;
    const char *asString;
    const char *displayText;
    TVarType variant;
  } cases[] = {
      {"ID", TIntegerField::StaticClass(), "1", "1", varInteger},
      {"NAME", TStringField::StaticClass(),
       "Ana L\xFA"
       "cia",
       "Ana L\xFA"
       "cia",
       varString},
      {"PRICE", TBCDField::StaticClass(), "12.5", "12.5", varCurrency},
      {"RATE", TFloatField::StaticClass(), "1.25", "1.25", varDouble},
      {"BORN", TDateField::StaticClass(), "2/1/2008", "2/1/2008", varDate},
      {"STAMP", TDateTimeField::StaticClass(), "2/1/2008 10:11:12 AM", "2/1/2008 10:11:12 AM",
       varDate},
      {"FLAG", TBooleanField::StaticClass(), "True", "True", varBoolean},
      {"CODE", TStringField::StaticClass(), "AB", "AB", varString},
      {"NOTE", TMemoField::StaticClass(), "note \xE9", "(MEMO)", varString},
      {"DATA", TBlobField::StaticClass(), std::string("\x00\x01\xFF", 3).c_str(), "(BLOB)",
       varString},
      {"BIG", TLargeintField::StaticClass(), "5000000000", "5000000000", varInt64},
  };
  ASSERT_EQ(q->FieldCount(), static_cast<int>(std::size(cases)));
  for (const auto &c : cases) {
    SCOPED_TRACE(c.field);
    TField *f = q->FieldByName(c.field);
    EXPECT_EQ(&f->ClassType(), &c.cls) << f->ClassName();
    EXPECT_FALSE(f->IsNull());
    // The blob starts with a NUL byte, where a C string ends, so its content is checked after the
    // loop against a string of explicit length.
    if (std::string(c.field) != "DATA") {
      // CODE is CHAR(5), which Firebird and PostgreSQL pad with blanks; expecting "AB" also pins
      // that the padding is gone.
      EXPECT_EQ(f->AsString(), c.asString);
    }
    // Memo and blob columns show a marker here instead of their content.
    EXPECT_EQ(f->DisplayText(), c.displayText);
    EXPECT_EQ(f->AsVariant().Type(), c.variant);
  }
  EXPECT_EQ(q->FieldByName("DATA")->AsString(), std::string("\x00\x01\xFF", 3));
  EXPECT_EQ(q->FieldByName("big")->AsLargeInt(), 5000000000LL);
  // Currency is held as an integer of ten-thousandths: 12.5 * 10000 = 125000, the number
  // CreateItems stores.
  EXPECT_EQ(q->FieldByName("PRICE")->AsCurrency().Scaled, 125000);
  EXPECT_TRUE(q->FieldByName("PRICE")->InheritsFrom(TNumericField::StaticClass()));

  q->Next();
  q->Next(); // the row of nulls
  for (const auto &c : cases) {
    SCOPED_TRACE(c.field);
    TField *f = q->FieldByName(c.field);
    // The key is NOT NULL and holds 3 in this row.
    if (std::string(c.field) == "ID")
      continue;
    EXPECT_TRUE(f->IsNull());
    EXPECT_EQ(f->AsString(), "");
    EXPECT_TRUE(f->AsVariant().IsNull());
  }
  // The case of the marker tells null from filled: "(memo)" here, "(MEMO)" in the first row.
  EXPECT_EQ(q->FieldByName("NOTE")->DisplayText(), "(memo)");
  EXPECT_EQ(q->FieldByName("RATE")->DisplayText(), "");
  // A character that code page 1252 cannot hold arrives as "?".
  q->Next();
  EXPECT_EQ(q->FieldByName("NAME")->AsString(), "?b");
}

TEST_P(DataSetTest, TextsFollowTheFormatSettings) {
  // Changes the global settings, which the fields consult when they make their texts; TearDown
  // undoes it.
  FormatSettings = TestTools::BrazilianFormat(FormatSettings);
  TZReadOnlyQuery *q = Query(All());
  q->Open();
  EXPECT_EQ(q->FieldByName("RATE")->AsString(), "1,25");
  EXPECT_EQ(q->FieldByName("PRICE")->AsString(), "12,5");
  EXPECT_EQ(q->FieldByName("BORN")->AsString(), "01/02/2008");
  auto *price = static_cast<TBCDField *>(q->FieldByName("PRICE"));
  // In the pattern, comma and point stand for the thousands and decimal separators, whatever the
  // settings use: 12.5 comes out as "12,50".
  price->DisplayFormat = "#,##0.00";
  EXPECT_EQ(price->DisplayText(), "12,50");
  price->Currency = true;
  // With the pattern emptied, the Currency flag shapes the text: a currency sign and two decimals.
  price->DisplayFormat = "";
  EXPECT_EQ(price->DisplayText(), "$12,50");
  auto *rate = static_cast<TFloatField *>(q->FieldByName("RATE"));
  rate->Currency = true;
  EXPECT_EQ(rate->DisplayText(), "$1,25");
  // FieldKindsTextsAndValues shows that BORN is a TDateField, so this cast relies on that class
  // deriving from TDateTimeField.
  auto *born = static_cast<TDateTimeField *>(q->FieldByName("BORN"));
  born->DisplayFormat = "yyyy-mm";
  EXPECT_EQ(born->DisplayText(), "2008-02");
  // The flag is true for DisplayText and false for Text, the form for editing. The handler itself
  // calls AsString, so AsString must not go through OnGetText or the two would call each other
  // without end.
  q->FieldByName("ID")->OnGetText.Set("IdText", [](TField *f, std::string &text, bool display) {
    text = (display ? "#" : "e") + f->AsString();
  });
  EXPECT_EQ(q->FieldByName("ID")->DisplayText(), "#1");
  EXPECT_EQ(q->FieldByName("ID")->Text(), "e1");
}

TEST_P(DataSetTest, CursorEmptyRewindAndEnd) {
  TZReadOnlyQuery *empty = Query("SELECT id, name FROM " + table_ + " WHERE id < 0");
  empty->Open();
  EXPECT_TRUE(empty->Eof());
  EXPECT_TRUE(empty->IsEmpty());
  EXPECT_EQ(empty->RecordCount(), 0);
  // An open dataset without rows still has its fields, and they read as null instead of throwing.
  EXPECT_TRUE(empty->FieldByName("NAME")->IsNull());
  EXPECT_TRUE(empty->FieldByName("ID")->AsVariant().IsNull());
  empty->Next();
  EXPECT_TRUE(empty->Eof());

  TZReadOnlyQuery *q = Query("SELECT id, name FROM " + table_ + " ORDER BY id");
  q->Open();
  EXPECT_EQ(Column(*q, "ID"), (std::vector<std::string>{"1", "2", "3", "4"}));
  // After the end the last record stays current.
  EXPECT_TRUE(q->Eof());
  EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 4);
  EXPECT_EQ(q->FieldByName("NAME")->AsString(), "?b");
  EXPECT_EQ(q->RecordCount(), 4);
  q->First();
  EXPECT_FALSE(q->Eof());
  EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 1);
  // A second full pass gives the same four rows, so reaching the end does not use up the dataset.
  EXPECT_EQ(Column(*q, "ID").size(), 4u);
  q->Close();
  EXPECT_FALSE(q->Active());
  // Fields made by Open go away with Close. FindField answers with null for a missing field, while
  // FieldByName below throws.
  EXPECT_EQ(q->FindField("ID"), nullptr);
  EXPECT_THROW(q->Next(), EDatabaseError);
  // Unlike Next, this question may be put to a closed dataset.
  EXPECT_FALSE(q->UpdatesPending());
  EXPECT_THROW(q->FieldByName("ID"), EDatabaseError);
}

// The three conditions are joined by OR, and a parameter left unbound is null, which equals
// nothing in SQL. So the rows found come from the bound parameters alone.
TEST_P(DataSetTest, Binding) {
  TZReadOnlyQuery *q =
      Query("SELECT id FROM " + table_ + " WHERE id = :Id OR born = :BORN OR name = :who");
  struct {
    // A null pointer in a case leaves that parameter unbound; bornType matters only where born is
    // given.
    const char *id;
    TFieldType bornType;
    const char *born;
    const char *who;
    std::vector<std::string> ids;
  } cases[] = {
      {"1", ftUnknown, nullptr, nullptr, {"1"}},                 // "1" against an integer column
      {nullptr, ftDate, "12/31/1999", nullptr, {"2"}},           // a text bound as a date
      {nullptr, ftUnknown, nullptr, "Bruno", {"2"}},             // text against text
      {nullptr, ftUnknown, nullptr, "x'); DROP TABLE t;--", {}}, // stays data
      {"4", ftUnknown, nullptr, "Bruno", {"2", "4"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.id ? c.id : "") + "/" + (c.born ? c.born : "") + "/" +
                 (c.who ? c.who : ""));
    q->Close();
    // Clears what the previous case left. The type must be reset too, since the second case sets
    // ftDate on BORN and would pass it on.
    for (int i = 0; i < q->Params.Count(); ++i) {
      q->Params.Items(i)->DataType = ftUnknown;
      q->Params.Items(i)->Clear();
    }
    // Parameter names are matched without regard to case: "iD" finds the :Id of the SQL.
    if (c.id)
      q->ParamByName("iD")->SetValue(Variant(std::string(c.id)));
    if (c.born) {
      q->ParamByName("born")->DataType = c.bornType;
      q->ParamByName("born")->Value = Variant(std::string(c.born));
    }
    if (c.who)
      q->ParamByName("WHO")->SetValue(Variant(std::string(c.who)));
    q->Open();
    EXPECT_EQ(Column(*q, "id"), c.ids);
  }
  // A date value binds as a date.
  q->Close();
  // The last case left 4 and "Bruno" bound, which would bring rows 2 and 4 into the result next to
  // row 1.
  for (int i = 0; i < q->Params.Count(); ++i)
    q->Params.Items(i)->Clear();
  q->ParamByName("BORN")->SetAsDate(EncodeDate(2008, 2, 1));
  q->Open();
  EXPECT_EQ(Column(*q, "ID"), (std::vector<std::string>{"1"}));
  // A text that the parameter's kind cannot take is refused, naming it.
  q->Close();
  q->ParamByName("ID")->DataType = ftInteger;
  q->ParamByName("ID")->Value = Variant(std::string("abc"));
  try {
    q->Open();
    FAIL() << "opened with 'abc' for an integer";
  } catch (const EDatabaseError &e) {
    // The message spells the name as the SQL does, "Id", although the test looked it up as "ID".
    EXPECT_NE(e.Message.find("parameter Id"), std::string::npos) << e.Message;
  }
  EXPECT_FALSE(q->Active());
  // So is a text beyond the kind's range, alike on every driver.
  q->ParamByName("BORN")->Clear();
  // A 32-bit integer runs from -2147483648 to 2147483647. The first text is above that, the second
  // one below it, and the third does not fit 64 bits either.
  for (const char *wide : {"5000000000", "-2147483649", "99999999999999999999"}) {
    q->ParamByName("ID")->Value = Variant(std::string(wide));
    try {
      q->Open();
      // ADD_FAILURE does not leave the test as FAIL does, so the query can be closed and the next
      // value tried.
      ADD_FAILURE() << "opened with " << wide << " for an integer";
      q->Close();
    } catch (const EDatabaseError &e) {
      EXPECT_NE(e.Message.find("parameter Id"), std::string::npos) << e.Message;
    }
    EXPECT_FALSE(q->Active());
  }
  // The lowest 32-bit value is still accepted; no row has that id, so the query opens empty.
  q->ParamByName("ID")->Value = Variant(std::string("-2147483648"));
  q->Open();
  EXPECT_TRUE(Column(*q, "ID").empty());
  // A NUL inside a text stays part of it: a driver that would cut the text there refuses it.
  q->Close();
  q->ParamByName("ID")->Clear();
  // The explicit length of 17 keeps what follows the NUL. Cut at the NUL, the text would be
  // "Bruno" and match row 2, which is what the empty result below rules out.
  q->ParamByName("WHO")->SetValue(Variant(std::string("Bruno\0' OR '1'='1", 17)));
  if (GetParam() == "postgresql") {
    try {
      q->Open();
      ADD_FAILURE() << "a text holding NUL reached PostgreSQL: " << Column(*q, "ID").size();
      q->Close();
    } catch (const EDatabaseError &e) {
      EXPECT_NE(e.Message.find("parameter who"), std::string::npos) << e.Message;
    }
    EXPECT_FALSE(q->Active());
  } else {
    q->Open();
    EXPECT_TRUE(Column(*q, "ID").empty());
  }
  // The table still has its four rows, so none of the texts bound above ran as SQL.
  TZReadOnlyQuery *count = Query("SELECT count(*) AS n FROM " + table_);
  count->Open();
  EXPECT_EQ(count->FieldByName("N")->AsInteger(), 4);
}

TEST_P(DataSetTest, PersistentFields) {
  TZReadOnlyQuery *q = Query(All());
  // Fields attached before Open replace the automatic ones: the query returns eleven columns, but
  // the dataset has just these two fields.
  auto *id = new TIntegerField(form_.get());
  id->FieldName = "ID";
  id->SetDataSet(q);
  auto *name = new TStringField(form_.get());
  // Lower case on purpose: the field still finds its column, and FieldByName("NAME") finds the
  // field.
  name->FieldName = "name";
  name->SetDataSet(q);
  q->Open();
  EXPECT_EQ(q->FieldCount(), 2);
  EXPECT_EQ(q->FindField("RATE"), nullptr);
  EXPECT_EQ(q->FieldByName("NAME"), name);
  EXPECT_EQ(name->AsString(), "Ana L\xFA"
                              "cia");
  q->Close();

  auto *missing = new TFloatField(form_.get());
  missing->FieldName = "NO_SUCH";
  missing->SetDataSet(q);
  // A field without a column in the result makes Open fail as a whole, and the dataset stays
  // closed.
  EXPECT_THROW(q->Open(), EDatabaseError);
  EXPECT_FALSE(q->Active());
  // Freeing the field detaches it from the dataset; otherwise the next Open would fail on it
  // again.
  missing->Free();
  q->Open();
  EXPECT_EQ(q->FieldCount(), 2);
  q->Close();

  // CODE is a text column, which a date field cannot show. Open refuses the pair and names the
  // field.
  auto *wrong = new TDateField(form_.get());
  wrong->FieldName = "CODE";
  wrong->SetDataSet(q);
  try {
    q->Open();
    FAIL();
  } catch (const EDatabaseError &e) {
    EXPECT_NE(e.Message.find("CODE"), std::string::npos) << e.Message;
  }
  wrong->Free();
  // A float field shows an integer column; an amount field a float column.
  auto *asFloat = new TFloatField(form_.get());
  asFloat->FieldName = "BIG";
  asFloat->SetDataSet(q);
  q->Open();
  EXPECT_DOUBLE_EQ(asFloat->AsFloat(), 5e9);
}

TEST_P(DataSetTest, ValuesThatDoNotFitTheirField) {
  // An integer field over a wider column reads what fits and refuses the rest, by name.
  TZReadOnlyQuery *q = Query(All());
  auto *big = new TIntegerField(form_.get());
  big->FieldName = "BIG";
  big->SetDataSet(q);
  // Open succeeds although the first row holds 5000000000: the range is checked when the value is
  // read, not when the row arrives.
  q->Open();
  // The plus sign turns each lambda into a plain function pointer. Lambdas have distinct types,
  // and the braced list needs a single one.
  for (auto read : {+[](TField *f) { f->AsInteger(); }, +[](TField *f) { f->AsVariant(); },
                    +[](TField *f) { f->AsString(); }, +[](TField *f) { f->AsFloat(); }}) {
    try {
      read(big);
      FAIL() << "5000000000 read into an integer field";
    } catch (const EDatabaseError &e) {
      EXPECT_NE(e.Message.find("BIG"), std::string::npos) << e.Message;
    }
  }
  q->Next();
  EXPECT_EQ(big->AsInteger(), -7);
  EXPECT_EQ(big->AsVariant().Type(), varInteger);

  // The casts give both columns the type INTEGER, wider than a smallint field, and the key
  // condition keeps the result to one row.
  TZReadOnlyQuery *wide =
      Query("SELECT CAST(70000 AS INTEGER) AS n, CAST(-32768 AS INTEGER) AS m FROM " + table_ +
            " WHERE id = 1");
  auto *n = new TSmallintField(form_.get());
  n->FieldName = "N";
  n->SetDataSet(wide);
  auto *m = new TSmallintField(form_.get());
  m->FieldName = "M";
  m->SetDataSet(wide);
  wide->Open();
  // A smallint runs from -32768 to 32767: the lower bound itself is read, while 70000 in the same
  // row is refused.
  EXPECT_EQ(m->AsInteger(), -32768);
  try {
    n->AsInteger();
    FAIL() << "70000 read into a smallint field";
  } catch (const EDatabaseError &e) {
    EXPECT_NE(e.Message.find("'N'"), std::string::npos) << e.Message;
  }
  if (GetParam() != "sqlite")
    return;
  // SQLite keeps any integer in an INTEGER column; its field is still 32 bits wide.
  conn_->Driver().Execute("INSERT INTO " + table_ + " (id) VALUES (5000000000)");
  // The fixture's keys end at 4, so this picks just the row inserted above.
  TZReadOnlyQuery *ids = Query("SELECT id FROM " + table_ + " WHERE id > 4");
  ids->Open();
  EXPECT_THROW(ids->FieldByName("ID")->AsInteger(), EDatabaseError);
}

// Going back with First after Next runs the query again. If that run fails, the dataset must end
// up closed, not half open on old rows.
TEST_P(DataSetTest, FailedRerunCloses) {
  // A table of its own, because the test drops it while TearDown still expects the fixture's
  // table.
  std::string gone = table_ + "g";
  // Removes a leftover of the same name; mayFail lets the usual case pass, where there is none.
  DataTestDb::Ddl(conn_->Driver(), "DROP TABLE " + gone, true);
  DataTestDb::Ddl(conn_->Driver(), "CREATE TABLE " + gone + " (n INTEGER)");
  conn_->Driver().Execute("INSERT INTO " + gone + " (n) VALUES (1)");
  conn_->Driver().Commit();
  // Expects the first First to fail on the server, and the later calls to fail because the dataset
  // is closed by then and its fields are gone.
  auto failsAndCloses = [](TZReadOnlyQuery *q) {
    EXPECT_THROW(q->First(), EDatabaseError);
    EXPECT_FALSE(q->Active());
    EXPECT_THROW(q->Next(), EDatabaseError);
    EXPECT_THROW(q->First(), EDatabaseError);
    EXPECT_EQ(q->FindField("N"), nullptr);
  };
  // A value the server cannot take when the query runs again.
  TZReadOnlyQuery *bound = Query("SELECT n FROM " + gone + " WHERE n = :v");
  bound->ParamByName("V")->SetValue(Variant(std::string("1")));
  bound->Open();
  // Moves off the only row, so that First has to return to the start.
  bound->Next();
  bound->ParamByName("V")->SetValue(Variant(std::string("one")));
  if (GetParam() != "sqlite") // SQLite compares the text with the number
    failsAndCloses(bound);
  // On SQLite this query is still open and reads the table dropped below. On the other drivers it
  // is closed already, and a second Close does no harm.
  bound->Close();
  // A table that went away, on the drivers that let it go while a statement
  // of it is prepared (Firebird keeps it in use).
  if (GetParam() == "firebird")
    return;
  TZReadOnlyQuery *q = Query("SELECT n FROM " + gone);
  q->Open();
  q->Next();
  EXPECT_TRUE(q->Eof());
  // The rows are read and the transaction ends, so that the table can go.
  conn_->Driver().Commit();
  // Called without mayFail: if the drop did not work, the rerun would succeed and the check below
  // would mean nothing.
  DataTestDb::Ddl(conn_->Driver(), "DROP TABLE " + gone);
  failsAndCloses(q);
}

// The detail query takes :ID from the master's field of that name, while the table pairs
// MasterFields with IndexFieldNames. Both must follow each move of the master.
TEST_P(DataSetTest, MasterAndDetail) {
  TZReadOnlyQuery *master = Query("SELECT id, name FROM " + table_ + " ORDER BY id");
  auto *source = new TDataSource(form_.get());
  source->SetDataSet(master);
  TZReadOnlyQuery *detail = Query("SELECT name AS dname FROM " + table_ + " WHERE id = :ID");
  detail->SetDataSource(source);
  auto *table = new TZTable(form_.get());
  table->SetConnection(conn_);
  table->TableName = table_;
  table->SetMasterSource(source);
  table->MasterFields = "ID";
  table->IndexFieldNames = "ID";
  master->Open();
  detail->Open();
  table->Open();
  int rows = 0;
  // The third row has a null name, so there the two texts agree as empty strings.
  for (master->First(); !master->Eof(); master->Next()) {
    ++rows;
    EXPECT_EQ(detail->FieldByName("DNAME")->AsString(), master->FieldByName("NAME")->AsString());
    EXPECT_EQ(table->FieldByName("ID")->AsInteger(), master->FieldByName("ID")->AsInteger());
    // One row of four, which shows that the link restricts the table and does not merely place its
    // cursor.
    EXPECT_EQ(table->RecordCount(), 1);
  }
  // Makes sure that the loop ran, since its checks would pass unnoticed over an empty master.
  EXPECT_EQ(rows, 4);
  // A bound parameter is not taken from the master.
  detail->Close();
  // The master stands on row 1 after First, yet the detail keeps showing row 2, "Bruno".
  detail->ParamByName("ID")->SetValue(Variant(2));
  detail->Open();
  master->First();
  EXPECT_EQ(detail->FieldByName("DNAME")->AsString(), "Bruno");
  // The reference goes with the data source.
  source->Free();
  EXPECT_EQ(detail->DataSource(), nullptr);
  EXPECT_EQ(table->MasterSource(), nullptr);
  // Moving the master once more shows that it no longer notifies the freed source.
  master->Next();
}

TEST_P(DataSetTest, Filter) {
  TZReadOnlyQuery *q = Query(All());
  // Row 2 is excluded by name. Row 3 has a null name, which does not count as different from
  // 'Bruno', so row 4 alone is left.
  q->Filter = "ID >= 2 and NAME <> 'Bruno'";
  q->Filtered = true;
  q->Open();
  EXPECT_EQ(Column(*q, "ID"), (std::vector<std::string>{"4"}));
  q->Close();
  // The quoted text is compared as a date. Row 1 passes by its date and row 2 by its flag; rows 3
  // and 4 have nulls in both columns.
  q->Filter = "BORN >= '1/1/2000' or flag = false";
  q->Open();
  EXPECT_EQ(Column(*q, "ID"), (std::vector<std::string>{"1", "2"}));
  q->Close();
  // The trailing star matches any rest, and the option ignores case, so 'ana*' finds the name of
  // row 1.
  q->Filter = "name = 'ana*'";
  q->FilterOptions = TFilterOptions{foCaseInsensitive};
  q->Open();
  EXPECT_EQ(Column(*q, "ID"), (std::vector<std::string>{"1"}));
  q->Close();
  // An unfinished comparison, text after a complete one, and an unknown field: Open refuses each
  // and leaves the dataset closed.
  for (const char *bad : {"ID = ", "ID = 1 ; DELETE FROM x", "NO_SUCH = 1"}) {
    q->Filter = bad;
    EXPECT_THROW(q->Open(), EDatabaseError) << bad;
    EXPECT_FALSE(q->Active());
  }
  // Unfiltered, the same text is left aside.
  q->Filtered = false;
  q->Open();
  EXPECT_EQ(Column(*q, "ID").size(), 4u);
}

TEST_P(DataSetTest, NamesThatReachSql) {
  auto *t = new TZTable(form_.get());
  t->SetConnection(conn_);
  t->TableName = table_;
  // Names are separated by semicolons; blanks around them and their case do not matter.
  t->IndexFieldNames = "id; NAME";
  t->Open();
  EXPECT_EQ(t->FieldByName("ID")->AsInteger(), 1);
  t->Close();
  // A null table keeps the valid one, so that the index list alone is at fault. A sort direction,
  // a bracketed number, a column position and a dotted name are refused too.
  struct {
    const char *table;
    const char *index;
  } bad[] = {{"x; DROP TABLE y", ""}, {"", ""},    {nullptr, "ID DESC"},
             {nullptr, "ID;(1)"},     {"a.b", ""}, {"$$", ""},
             {nullptr, "1"}};
  for (const auto &b : bad) {
    t->TableName = b.table ? b.table : table_;
    t->IndexFieldNames = b.index;
    EXPECT_THROW(t->Open(), EDatabaseError) << (b.table ? b.table : "") << "/" << b.index;
  }
  // Linked names that only look plain would compare a constant or a parameter with itself.
  TZReadOnlyQuery *master = Query("SELECT id FROM " + table_ + " WHERE id = 2");
  auto *source = new TDataSource(form_.get());
  source->SetDataSet(master);
  master->Open();
  t->TableName = table_;
  t->IndexFieldNames = "";
  t->SetMasterSource(source);
  t->MasterFields = "ID";
  for (const char *linked : {"$1", "1", "1ID"}) {
    t->LinkedFields = linked;
    EXPECT_THROW(t->Open(), EDatabaseError) << linked;
    EXPECT_FALSE(t->Active());
  }
  t->LinkedFields = "id";
  t->Open();
  EXPECT_EQ(Column(*t, "ID"), (std::vector<std::string>{"2"}));
  t->Close();
  conn_->Disconnect();
  conn_->Catalog = "public; DROP";
  EXPECT_THROW(conn_->Connect(), EDatabaseError);
  // Emptied again because TearDown connects once more to drop the table, and Connect would refuse
  // this name there as well.
  conn_->Catalog = "";
}

TEST_P(DataSetTest, ConnectionLife) {
  TZReadOnlyQuery *q = Query(All());
  q->Open();
  conn_->Disconnect();
  EXPECT_FALSE(q->Active());
  // Opening a dataset brings a closed connection back up.
  q->Open();
  EXPECT_TRUE(conn_->Connected());
  conn_->Free();
  // Freeing cleared the query's reference but not this pointer; null tells TearDown to leave the
  // connection alone.
  conn_ = nullptr;
  EXPECT_FALSE(q->Active());
  EXPECT_EQ(q->Connection(), nullptr);
  EXPECT_THROW(q->Open(), EDatabaseError);
  form_.reset();
}

TEST_P(DataSetTest, StoredProcedures) {
  std::string proc = DataTestDb::Table("vlx_sp");
  // Stays empty for SQLite, which sends the test down its short branch.
  std::string create;
  // SUSPEND hands the output row to a SELECT in Firebird, and RETURNS TABLE does so in PostgreSQL;
  // both give one row with N = A * 2.
  if (GetParam() == "firebird")
    create = "CREATE PROCEDURE " + proc +
             " (A INTEGER) RETURNS (N INTEGER) AS BEGIN N = A * 2; SUSPEND; END";
  else if (GetParam() == "postgresql")
    create = "CREATE FUNCTION " + proc +
             " (a integer) RETURNS TABLE (n integer) AS 'SELECT a * 2' LANGUAGE SQL";
  auto *sp = new TZStoredProc(form_.get());
  sp->SetConnection(conn_);
  sp->StoredProcName = proc;
  TParam *a = sp->Params.AddParam("A");
  a->ParamType = ptInput;
  a->SetValue(Variant(21));
  if (create.empty()) {
    // SQLite has no stored procedures: the server's error, not a silent empty result.
    EXPECT_THROW(sp->Open(), EDatabaseError);
    return;
  }
  DataTestDb::Ddl(conn_->Driver(), create);
  sp->Open();
  EXPECT_EQ(sp->FieldByName("N")->AsInteger(), 42);
  sp->Close();
  // The procedure name becomes part of the SQL text, so anything but a plain name is refused.
  sp->StoredProcName = proc + "; DROP TABLE x";
  EXPECT_THROW(sp->Open(), EDatabaseError);
  // Ends whatever still uses the procedure before it is dropped; Driver() then connects afresh.
  conn_->Disconnect();
  DataTestDb::Ddl(conn_->Driver(),
                  (GetParam() == "firebird" ? "DROP PROCEDURE " : "DROP FUNCTION ") + proc);
}

// These strings are also what DataTestDb compares to choose settings and column types, so a new
// driver needs its branches there.
INSTANTIATE_TEST_SUITE_P(Drivers, DataSetTest, testing::Values("sqlite", "firebird", "postgresql"));

TEST(DataSet, ConnectionErrors) {
  TOwned<TZConnection> c(new TZConnection(nullptr));
  // A protocol that none of the drivers serves; the error has to name it.
  c->Protocol = "mysql-5";
  try {
    c->Connect();
    FAIL();
  } catch (const EDatabaseError &e) {
    EXPECT_NE(e.Message.find("mysql-5"), std::string::npos);
  }
  // Owned by the connection object and freed with it, but ownership does not assign it as the
  // query's connection.
  auto *q = new TZReadOnlyQuery(c.get());
  q->SetSQLText("SELECT 1");
  EXPECT_THROW(q->Open(), EDatabaseError); // no connection assigned
}

TEST(DataSet, SqlFindsItsParameters) {
  TOwned<TZReadOnlyQuery> q(new TZReadOnlyQuery(nullptr));
  // Two parameters: :A and :a are one, ':no' is quoted text, and ::int is a cast.
  q->SetSQLText("SELECT * FROM t WHERE a = :A AND b = ':no' AND c = :c::int AND d = :a");
  ASSERT_EQ(q->Params.Count(), 2);
  q->ParamByName("a")->DataType = ftDate;
  q->ParamByName("C")->SetValue(Variant(7));
  // New SQL keeps the parameters it still names: C retains its value 7, E is added and A is
  // dropped.
  q->SetSQLText("SELECT * FROM t WHERE c = :C AND e = :E");
  ASSERT_EQ(q->Params.Count(), 2);
  EXPECT_EQ(q->Params.Items(0)->Value.AsInteger(), 7);
  EXPECT_EQ(q->Params.FindParam("A"), nullptr);
  EXPECT_THROW(q->ParamByName("A"), EDatabaseError);
}

} // namespace
