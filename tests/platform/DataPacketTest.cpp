// The data-packet reader: field kinds, values, entities, encodings (declared,
// UTF-8, bytes that are not UTF-8) and packets it must refuse.
#include <gtest/gtest.h>

#include "platform/data/DataPacket.h"
#include "platform/system/Streams.h"

using namespace DbDriver;

namespace {

std::string Fixture(const std::string &name) {
  TMemoryStream m;
  m.LoadFromFile(std::string(VLX_SOURCE_DIR) + "/tests/fixtures/data/" + name);
  return m.AsString();
}

TEST(DataPacket, AuthenticationPacket) {
  DataPacket::TPacket p = DataPacket::Read(Fixture("auth_packet.xml"));
  ASSERT_EQ(p.Columns.size(), 8u);
  EXPECT_EQ(p.Columns[0].Name, "servidor");
  EXPECT_EQ(p.Columns[0].Size, 100);
  EXPECT_EQ(p.Columns[4].Type, ftInteger);
  ASSERT_EQ(p.Rows.size(), 2u);
  EXPECT_EQ(p.Rows[0][3].Bytes, "/srv/d&ados \"novos\".db");
  EXPECT_EQ(p.Rows[0][4].Int, 3050);
  EXPECT_EQ(p.Rows[1][1].Bytes, "firebird-1.5");
}

TEST(DataPacket, KindsValuesAndEntities) {
  DataPacket::TPacket p = DataPacket::Read(Fixture("typed_utf8.xml"));
  TFieldType kinds[] = {ftString,   ftBCD,     ftFloat, ftDate,
                        ftDateTime, ftBoolean, ftMemo,  ftLargeint};
  ASSERT_EQ(p.Columns.size(), std::size(kinds));
  for (size_t i = 0; i < std::size(kinds); ++i)
    EXPECT_EQ(p.Columns[i].Type, kinds[i]) << p.Columns[i].Name;
  const auto &r = p.Rows.at(0);
  EXPECT_EQ(r[0].Bytes, "Jo\xE3o <\xE9?>"); // U+4E2D has no place in code page 1252
  EXPECT_EQ(r[1].Int, 125000);
  EXPECT_DOUBLE_EQ(r[2].Float, 150);
  EXPECT_DOUBLE_EQ(r[3].Float, EncodeDate(2008, 2, 1));
  EXPECT_NEAR(r[4].Float, EncodeDate(2008, 2, 1) + EncodeTime(10, 11, 12, 500), 1e-9);
  EXPECT_EQ(r[5].Int, 1);
  EXPECT_EQ(r[6].Bytes, "nota \xE9");
  EXPECT_EQ(r[7].Int, -5000000000LL);
  // A missing attribute is a null; an empty one an empty text.
  const auto &r2 = p.Rows.at(1);
  EXPECT_FALSE(r2[0].Null);
  EXPECT_EQ(r2[0].Bytes, "");
  EXPECT_TRUE(r2[1].Null);
}

TEST(DataPacket, Encodings) {
  struct {
    const char *file;
    const char *name;
  } cases[] = {
      {"declared_1252.xml", "Jo\xE3o \x80"},
      {"undeclared_1252.xml", "Jo\xE3o"},
  };
  for (const auto &c : cases) {
    DataPacket::TPacket p = DataPacket::Read(Fixture(c.file));
    EXPECT_EQ(p.Rows.at(0).at(0).Bytes, c.name) << c.file;
  }
  // Declared UTF-8 with a byte that is not UTF-8 keeps the rest of the text.
  std::string bad = "<?xml version=\"1.0\" encoding=\"utf-8\"?><DATAPACKET><METADATA><FIELDS>"
                    "<FIELD attrname=\"A\" fieldtype=\"string\"/></FIELDS></METADATA><ROWDATA>"
                    "<ROW A=\"x\xFFy\"/></ROWDATA></DATAPACKET>";
  EXPECT_EQ(DataPacket::Read(bad).Rows.at(0).at(0).Bytes, "x?y");
  // UTF-16 with its byte-order mark.
  std::string ascii = "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"string\"/>"
                      "</FIELDS></METADATA><ROWDATA><ROW A=\"\xE9\"/></ROWDATA></DATAPACKET>";
  std::string utf16 = "\xFF\xFE";
  for (char c : ascii) {
    utf16 += c;
    utf16 += '\0';
  }
  EXPECT_EQ(DataPacket::Read(utf16).Rows.at(0).at(0).Bytes, "\xE9");
}

TEST(DataPacket, RefusesBadPackets) {
  const char *head = "<DATAPACKET><METADATA><FIELDS>";
  std::string cases[] = {
      "",
      "not xml at all",
      "<DATAPACKET><METADATA>",
      "<OTHER/>",
      "<DATAPACKET/>",
      std::string(head) + "<FIELD fieldtype=\"string\"/></FIELDS></METADATA></DATAPACKET>",
      std::string(head) +
          "<FIELD attrname=\"A\" fieldtype=\"nested\"/></FIELDS></METADATA></DATAPACKET>",
      std::string(head) + "<FIELD attrname=\"A\" fieldtype=\"i4\"/></FIELDS></METADATA>"
                          "<ROWDATA><ROW A=\"12x\"/></ROWDATA></DATAPACKET>",
      std::string(head) + "<FIELD attrname=\"A\" fieldtype=\"date\"/></FIELDS></METADATA>"
                          "<ROWDATA><ROW A=\"20081301\"/></ROWDATA></DATAPACKET>",
      std::string(head) + "<FIELD attrname=\"A\" fieldtype=\"bin.hex\"/></FIELDS></METADATA>"
                          "<ROWDATA><ROW A=\"***\"/></ROWDATA></DATAPACKET>",
      "<?xml version=\"1.0\" encoding=\"shift_jis\"?><DATAPACKET/>",
  };
  for (const std::string &c : cases)
    EXPECT_THROW(DataPacket::Read(c), EDataPacketError) << c;
}

} // namespace
