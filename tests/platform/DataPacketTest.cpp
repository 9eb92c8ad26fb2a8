// The data-packet reader: field kinds, values, entities, encodings (declared,
// UTF-8, bytes that are not UTF-8) and packets it must refuse.
#include <gtest/gtest.h>

#include "platform/data/DataPacket.h"
#include "platform/system/Streams.h"

using namespace DbDriver;

namespace {

// Returns the file's bytes unchanged, so that the packet reader itself has to work out the
// encoding. A missing file raises from the stream.
std::string Fixture(const std::string &name) {
  TMemoryStream m;
  m.LoadFromFile(std::string(VLX_SOURCE_DIR) + "/tests/fixtures/data/" + name);
  return m.AsString();
}

TEST(DataPacket, AuthenticationPacket) {
  DataPacket::TPacket p = DataPacket::Read(Fixture("auth_packet.xml"));
  // Fatal checks on both counts, since the lines below index straight into the columns and rows.
  ASSERT_EQ(p.Columns.size(), 8u);
  EXPECT_EQ(p.Columns[0].Name, "servidor");
  EXPECT_EQ(p.Columns[0].Size, 100);
  EXPECT_EQ(p.Columns[4].Type, ftInteger);
  ASSERT_EQ(p.Rows.size(), 2u);
  // The entities in the file are resolved: the value holds a plain ampersand and plain quotes.
  EXPECT_EQ(p.Rows[0][3].Bytes, "/srv/d&ados \"novos\".db");
  EXPECT_EQ(p.Rows[0][4].Int, 3050);
  EXPECT_EQ(p.Rows[1][1].Bytes, "firebird-1.5");
}

TEST(DataPacket, KindsValuesAndEntities) {
  DataPacket::TPacket p = DataPacket::Read(Fixture("typed_utf8.xml"));
  // In the order of the fields in the file, so the index of a kind here is also the index of its
  // value in r below.
  TFieldType kinds[] = {ftString,   ftBCD,     ftFloat, ftDate,
                        ftDateTime, ftBoolean, ftMemo,  ftLargeint};
  ASSERT_EQ(p.Columns.size(), std::size(kinds));
  for (size_t i = 0; i < std::size(kinds); ++i)
    EXPECT_EQ(p.Columns[i].Type, kinds[i]) << p.Columns[i].Name;
  const auto &r = p.Rows.at(0);
  EXPECT_EQ(r[0].Bytes, "Jo\xE3o <\xE9?>"); // U+4E2D has no place in code page 1252
  // An amount scaled by 10000, so 12.5 is 125000, as from the database drivers.
  EXPECT_EQ(r[1].Int, 125000);
  EXPECT_DOUBLE_EQ(r[2].Float, 150);
  EXPECT_DOUBLE_EQ(r[3].Float, EncodeDate(2008, 2, 1));
  // The half second counts too; the tolerance covers the rounding of a fraction of a day.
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
  // Both files must give the same kind of text, with or without a declared encoding. Byte 80 is
  // the euro sign in code page 1252 but a control character in Latin-1, so it tells the two apart.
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
  // Each byte becomes a little-endian unit with a zero high byte. That is right for characters up
  // to U+00FF, so byte E9 stands for U+00E9.
  for (char c : ascii) {
    utf16 += c;
    utf16 += '\0';
  }
  EXPECT_EQ(DataPacket::Read(utf16).Rows.at(0).at(0).Bytes, "\xE9");
}

TEST(DataPacket, RefusesBadPackets) {
  // The shared start of the packets that are well formed up to their FIELD, so that each of them
  // fails for a reason of its own: no name, an unknown kind, or a value that does not fit its
  // kind.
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

// A string packet of one field P whose one row holds the value as written.
std::string OneValue(const std::string &value) {
  // The value goes in without escaping, so references such as &#0; reach the reader as written. A
  // quote in it would end the attribute early.
  return "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"P\" fieldtype=\"string\"/></FIELDS>"
         "</METADATA><ROWDATA><ROW P=\"" +
         value + "\"/></ROWDATA></DATAPACKET>";
}

std::string Utf16(const std::string &ascii) {
  // Writes the byte-order mark first and then two bytes for each character, so text to follow the
  // root must be added before the call. A single byte added afterwards leaves half a unit at the
  // end.
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

// The packet in UTF-16 with the units given (little-endian bytes) in place of its "X".
std::string Utf16WithUnit(const std::string &ascii, std::string_view units) {
  std::string out = Utf16(ascii);
  // Replaces the first X unit, and the markup from OneValue has no capital X before the value. The
  // length of 2 keeps the zero byte in the search text. Without an X, replace throws out_of_range.
  return out.replace(out.find(std::string("X\0", 2)), 2, units);
}

TEST(DataPacket, RefusesWhatXmlDoesNotAllow) {
  // Each packet breaks one rule, and the message is checked as well, so that a refusal for some
  // other reason does not pass. In the last case DC00 is the second half of a surrogate pair with
  // no first half before it.
  struct Case {
    const char *name;
    std::string bytes;
    const char *message; // part of the error
  } cases[] = {
      {"NUL by reference", OneValue("pass&#0;word"), "reference to a character"},
      {"control character by reference", OneValue("&#1;"), "reference to a character"},
      {"surrogate by reference", OneValue("&#xD800;"), "reference to a character"},
      {"non-character by reference", OneValue("&#xFFFE;"), "reference to a character"},
      {"control character",
       OneValue("a\x02"
                "b"),
       "control character"},
      {"text before the root", "junk" + OneValue("a"), "Text outside"},
      {"text after the root", OneValue("a") + "junk", "Text outside"},
      {"NUL by reference in UTF-16", Utf16(OneValue("a&#0;b")), "reference to a character"},
      {"text after the root in UTF-16", Utf16(OneValue("a") + "x"), "Text outside"},
      {"UTF-16 cut in half", Utf16(OneValue("a")) + "<", "half a character"},
      {"UTF-16 lone surrogate", Utf16WithUnit(OneValue("Xa"), std::string_view("\x00\xDC", 2)),
       "lone surrogate"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    try {
      DataPacket::Read(c.bytes);
      // Not fatal, so the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const EDataPacketError &e) {
      EXPECT_NE(e.Message.find(c.message), std::string::npos) << e.Message;
    }
  }
  // What XML does allow still reads, around the root too.
  EXPECT_EQ(DataPacket::Read("\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<!--c-->" +
                             OneValue("&#9;&#x10FFFF;&#65;") + "\r\n<!--d-->\n")
                .Rows.at(0)
                .at(0)
                .Bytes,
            "\t?A");
  // A reference inside UTF-16 is resolved as it is elsewhere: 233 is E9.
  EXPECT_EQ(DataPacket::Read(Utf16(OneValue("a&#233;"))).Rows.at(0).at(0).Bytes, "a\xE9");
  // The units D83D and DE00 together form one character. It has no place in code page 1252, so it
  // must come out as a single question mark, not as one for each unit.
  std::string pair =
      Utf16WithUnit(OneValue("Xa"), std::string_view("\x3D\xD8\x00\xDE", 4)); // U+1F600
  EXPECT_EQ(DataPacket::Read(pair).Rows.at(0).at(0).Bytes, "?a");
}

// A value that does not read as its field's kind is named by field and row,
// never shown: the field may hold a credential.
TEST(DataPacket, ValueErrorsNameTheFieldAndTheRow) {
  // The good value shows that the field's kind is understood: if it failed, the error would name
  // row 1 rather than row 3.
  struct Case {
    const char *field; // attributes of the FIELD besides attrname
    const char *good;  // a value of the first row
    const char *what;  // the end of the message
  } cases[] = {
      {"fieldtype=\"i4\"", "3050", "is not an integer"},
      {"fieldtype=\"i8\"", "-5", "is not an integer"},
      {"fieldtype=\"boolean\"", "TRUE", "is not a Boolean"},
      {"fieldtype=\"r8\"", "1.5e2", "is not a number"},
      {"fieldtype=\"fixed\" DECIMALS=\"2\"", "12.50", "is not an amount"},
      {"fieldtype=\"date\"", "20080201", "is not a date or time"},
      {"fieldtype=\"dateTime\"", "20080201T10:11:12500", "is not a date or time"},
      {"fieldtype=\"bin.hex\"", "YWJj", "holds bytes that are not base64"},
      {"fieldtype=\"bin.hex\" SUBTYPE=\"Text\"", "YWJj", "holds bytes that are not base64"},
  };
  // The exclamation mark keeps this from reading as any of the kinds above, base64 included.
  const std::string secret = "392DFE65CA7A8EA42B!";
  for (const Case &c : cases) {
    // The empty ROW in the middle is a row of nulls, which is accepted but still counted, so the
    // bad value stands in row 3, counting from 1.
    std::string packet =
        std::string("<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"password\" ") + c.field +
        "/></FIELDS></METADATA><ROWDATA><ROW password=\"" + c.good + "\"/><ROW/><ROW password=\"" +
        secret + "\"/></ROWDATA></DATAPACKET>";
    try {
      DataPacket::Read(packet);
      ADD_FAILURE() << c.field << " accepted";
    } catch (const EDataPacketError &e) {
      // Compared as a whole, so nothing can be added to the message unnoticed.
      EXPECT_EQ(e.Message, std::string("Invalid data packet: field password of row 3 ") + c.what);
      // Looks for the beginning of the value only, so that a shortened copy of it would be found
      // too.
      EXPECT_EQ(e.Message.find("392DFE"), std::string::npos) << e.Message;
    }
  }
}

} // namespace
