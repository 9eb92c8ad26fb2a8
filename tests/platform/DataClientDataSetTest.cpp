// The client dataset over data-packet files: loading, persistent fields by
// name, the missing-data error, and opening and closing by file name.
#include <gtest/gtest.h>

#include "platform/data/DBClient.h"

namespace {

std::string Fixture(const std::string &name) {
  return std::string(VLX_SOURCE_DIR) + "/tests/fixtures/data/" + name;
}

TEST(DataClientDataSet, LoadFromFileOpensOnTheFirstRow) {
  TOwned<TComponent> form(new TComponent(nullptr));
  auto *cds = new TClientDataSet(form.get());
  auto *porta = new TIntegerField(form.get());
  porta->FieldName = "porta";
  porta->SetDataSet(cds);
  auto *banco = new TStringField(form.get());
  banco->FieldName = "banco";
  banco->SetDataSet(cds);
  cds->LoadFromFile(Fixture("auth_packet.xml"));
  EXPECT_TRUE(cds->Active());
  EXPECT_EQ(porta->AsInteger(), 3050);
  EXPECT_EQ(porta->AsString(), "3050");
  EXPECT_EQ(banco->AsString(), "/srv/d&ados \"novos\".db");
  EXPECT_EQ(cds->FindField("servidor"), nullptr); // only the persistent fields exist
  cds->Next();
  EXPECT_EQ(porta->AsInteger(), 1);
  cds->Next();
  EXPECT_TRUE(cds->Eof());
  // Without a file name, closing keeps the data for the next opening.
  cds->Close();
  cds->Open();
  EXPECT_EQ(porta->AsInteger(), 3050);
}

TEST(DataClientDataSet, MissingDataAndMissingField) {
  TOwned<TComponent> form(new TComponent(nullptr));
  auto *cds = new TClientDataSet(form.get());
  try {
    cds->Open();
    FAIL();
  } catch (const EDatabaseError &e) {
    EXPECT_EQ(e.Message, "Missing data provider or data packet");
  }
  auto *soap = new TStringField(form.get());
  soap->FieldName = "soap_senha";
  soap->SetDataSet(cds);
  cds->FileName = Fixture("auth_packet.xml");
  EXPECT_THROW(cds->Open(), EDatabaseError);
  EXPECT_FALSE(cds->Active());
  soap->FieldName = "soap_user";
  cds->Open();
  EXPECT_EQ(soap->AsString(), "0C0D");
  // By file name: closing lets go of the rows, opening reads the file again.
  cds->Close();
  EXPECT_FALSE(cds->HasData());
  cds->Open();
  EXPECT_TRUE(cds->HasData());
  cds->FileName = Fixture("no_such_packet.xml");
  cds->Close();
  EXPECT_THROW(cds->Open(), EStreamError);
}

TEST(DataClientDataSet, KindsFromThePacket) {
  TOwned<TClientDataSet> cds(new TClientDataSet(nullptr));
  cds->FileName = Fixture("typed_utf8.xml");
  cds->Open();
  EXPECT_EQ(cds->FieldByName("VALOR")->ClassName(), "TBCDField");
  EXPECT_EQ(cds->FieldByName("VALOR")->AsString(), "12.5");
  EXPECT_EQ(cds->FieldByName("DIA")->AsString(), "2/1/2008");
  EXPECT_EQ(cds->FieldByName("OK")->AsString(), "True");
  EXPECT_EQ(cds->FieldByName("OBS")->AsString(), "nota \xE9");
  EXPECT_EQ(cds->FieldByName("NOME")->AsString(), "Jo\xE3o <\xE9?>");
  cds->Filter = "NOME = ''";
  cds->Filtered = true;
  cds->Close();
  cds->Open();
  EXPECT_EQ(cds->RecordCount(), 1);
  EXPECT_TRUE(cds->FieldByName("VALOR")->IsNull());
}

} // namespace

namespace {

TEST(DataClientDataSet, StoredActiveOpensWhenLoadingEnds) {
  TOwned<TComponent> form(new TComponent(nullptr));
  auto *cds = new TClientDataSet(form.get());
  cds->ComponentState.Include(csLoading);
  cds->SetActive(true);
  cds->FileName = Fixture("auth_packet.xml"); // read after Active, as a stream may order them
  EXPECT_FALSE(cds->Active());
  cds->Loaded();
  EXPECT_TRUE(cds->Active());
  EXPECT_EQ(cds->FieldByName("Drive")->AsString(), "sqlite-3");
}

} // namespace
