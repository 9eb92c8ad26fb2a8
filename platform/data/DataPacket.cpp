// The data-packet reader over pugixml: picks the encoding, parses, and turns
// FIELD declarations into columns and ROW attributes into values.
#include "platform/data/DataPacket.h"

#include <pugixml.hpp>

#include <cctype>
#include <charconv>
#include <cstring>

#include "platform/system/Strings.h"
#include "platform/system/Text1252.h"
#include "platform/system/XmlCheck.h"

using namespace DbDriver;

namespace DataPacket {

namespace {

// Turns the bytes of a packet into typed columns and rows. Read first brings the bytes to UTF-8,
// then scans and parses them, builds a column from each FIELD and lastly converts the ROW
// attributes. The columns must come first, because their names select the attributes and their
// types select the conversion in ValueOf. Names and text leave as Windows-1252, while the parser
// works in UTF-8. A failed check throws EDataPacketError, so a caller gets a whole packet or none.
[[noreturn]] void Fail(const std::string &what) {
  throw EDataPacketError("Invalid data packet: " + what);
}

// The encoding that the XML declaration names, lower-cased; empty without one.
std::string DeclaredEncoding(const std::string &bytes) {
  // A UTF-8 byte-order mark takes three bytes, and the declaration is looked for right behind it.
  size_t start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  if (bytes.compare(start, 5, "<?xml") != 0)
    return "";
  size_t end = bytes.find("?>", start);
  if (end == std::string::npos)
    return "";
  // The search stays within the declaration, so the word "encoding" further down in the data is
  // not mistaken for it.
  std::string decl = bytes.substr(start, end - start);
  size_t pos = decl.find("encoding");
  if (pos == std::string::npos)
    return "";
  pos = decl.find_first_of("\"'", pos);
  if (pos == std::string::npos)
    return "";
  // The closing quote must be the same character as the opening one, since XML allows either kind.
  size_t close = decl.find(decl[pos], pos + 1);
  if (close == std::string::npos)
    return "";
  return LowerCase(decl.substr(pos + 1, close - pos - 1));
}

// UTF-16 after its byte-order mark, in the order that the mark gives, as
// UTF-8 for the checks and the parser alike.
std::string Utf16ToUtf8(const std::string &bytes) {
  if (bytes.size() % 2 != 0)
    Fail("the UTF-16 text ends in half a character");
  // The caller has already checked for a whole mark, so its first byte is enough to tell the
  // order: FE FF is big-endian.
  bool bigEndian = bytes[0] == '\xFE';
  auto unit = [&](size_t i) -> char32_t {
    unsigned char first = static_cast<unsigned char>(bytes[i]);
    unsigned char second = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? (first << 8) | second : (second << 8) | first;
  };
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 2; i < bytes.size(); i += 2) {
    char32_t ch = unit(i);
    // The second half of a pair is consumed together with its first half below, so one met here
    // has no partner.
    if (ch >= 0xDC00 && ch <= 0xDFFF)
      Fail("the UTF-16 text holds a lone surrogate at offset " + std::to_string(i));
    if (ch >= 0xD800 && ch <= 0xDBFF) {
      // At the end of the text the 0 lies outside the low surrogate range, so a pair that is cut
      // off fails the same check as a wrong one.
      char32_t low = i + 2 < bytes.size() ? unit(i + 2) : 0;
      if (low < 0xDC00 || low > 0xDFFF)
        Fail("the UTF-16 text holds a lone surrogate at offset " + std::to_string(i));
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      ch = 0x10000 + ((ch - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    Text1252::AppendUtf8(out, ch);
  }
  return out;
}

int Base64Digit(char c) {
  if (c >= 'A' && c <= 'Z')
    return c - 'A';
  if (c >= 'a' && c <= 'z')
    return c - 'a' + 26;
  if (c >= '0' && c <= '9')
    return c - '0' + 52;
  if (c == '+')
    return 62;
  if (c == '/')
    return 63;
  return -1;
}

// Where a value lies, for errors: the field and the row, never the value
// itself, which may be a credential.
std::string Place(const std::string &field, size_t row) {
  return "field " + field + " of row " + std::to_string(row);
}

// Collects six bits per digit and emits a byte whenever eight are there. For "TQ==" the digits 19
// and 16 make 1232 in twelve bits; shifted right by four that is 77, the letter M, and the four
// bits left over are dropped.
std::string DecodeBase64(const std::string &text, const std::string &field, size_t row) {
  std::string out;
  out.reserve(text.size() * 3 / 4);
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    // Padding and line breaks carry no data, so they are skipped wherever they stand.
    if (c == '=' || std::isspace(static_cast<unsigned char>(c)))
      continue;
    int d = Base64Digit(c);
    if (d < 0)
      Fail(Place(field, row) + " holds bytes that are not base64");
    // The accumulator is never cleared: old bits fall off the top of the unsigned value, and the
    // mask below hides those that remain.
    acc = (acc << 6) | static_cast<uint32_t>(d);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return out;
}

double ReadDateTime(const std::string &s, TFieldType type, const std::string &field, size_t row) {
  size_t pos = 0;
  double result = 0;
  // The reader must also consume the whole text, so a valid date with something after it is
  // refused.
  if (!ReadIsoDateTime(s, pos, type, true, result) || pos != s.size())
    Fail(Place(field, row) + " is not a date or time");
  return result;
}

TDbColumn ColumnOf(const pugi::xml_node &f) {
  TDbColumn c;
  c.Name = Text1252::FromUtf8(f.attribute("attrname").value());
  if (c.Name.empty())
    Fail("a FIELD without attrname");
  std::string type = LowerCase(f.attribute("fieldtype").value());
  std::string sub = LowerCase(f.attribute("SUBTYPE").value());
  int width = f.attribute("WIDTH").as_int(0);
  int decimals = f.attribute("DECIMALS").as_int(0);
  // A width out of range counts as not given, rather than failing the packet.
  if (width < 0 || width > 1000000)
    width = 0;
  if (type == "string" || type == "string.uni") {
    c.Type = type == "string" ? ftString : ftWideString;
    c.Size = width;
    c.FixedChar = sub == "fixedchar";
  } else if (type == "i1" || type == "i2" || type == "ui1") {
    c.Type = ftSmallint;
  } else if (type == "ui2") {
    c.Type = ftWord;
  } else if (type == "i4" || type == "ui4") {
    c.Type = sub == "autoinc" ? ftAutoInc : ftInteger;
  } else if (type == "i8") {
    c.Type = ftLargeint;
  } else if (type == "r8" || type == "r4") {
    c.Type = sub == "money" ? ftCurrency : ftFloat;
  } else if (type == "fixed" || type == "fixedfmt") {
    c.Size = width;
    c.Scale = decimals;
    // Amounts are held as integers with four decimals, so a field that declares more, such as six,
    // becomes a float.
    c.Type = decimals <= 4 ? ftBCD : ftFloat;
  } else if (type == "boolean") {
    c.Type = ftBoolean;
  } else if (type == "date") {
    c.Type = ftDate;
  } else if (type == "time") {
    c.Type = ftTime;
  } else if (type == "datetime" || type == "sqldatetime") {
    c.Type = ftDateTime;
  } else if (type == "bin.hex") {
    // The subtype also decides the decoding: ValueOf converts the characters of the two memo kinds
    // but leaves the bytes of graphics and blobs as they are.
    c.Type = sub == "text"        ? ftMemo
             : sub == "formatted" ? ftFmtMemo
             : sub == "graphics"  ? ftGraphic
                                  : ftBlob;
  } else if (type == "bytes") {
    c.Type = sub == "varbytes" ? ftVarBytes : ftBytes;
  } else {
    Fail("field " + c.Name + " has the unsupported type \"" + type + "\"");
  }
  return c;
}

// The value of a field in a row, counted from 1.
TDbValue ValueOf(const TDbColumn &c, const char *utf8, size_t row) {
  std::string raw = utf8;
  auto fail = [&](const char *what) { Fail(Place(c.Name, row) + what); };
  TDbValue v;
  // ValueOf runs only for an attribute that is present, so an empty text is an empty string and
  // not a null.
  v.Null = false;
  auto integer = [&]() {
    int64_t x = 0;
    // from_chars reports a number too large for 64 bits through ec and stops at the first
    // character it cannot use, so the pointer check refuses "12a". An empty text, a leading space
    // and a plus sign fail as well.
    auto r = std::from_chars(raw.data(), raw.data() + raw.size(), x);
    if (r.ec != std::errc() || r.ptr != raw.data() + raw.size())
      fail(" is not an integer");
    return x;
  };
  switch (c.Type) {
  case ftSmallint:
  case ftWord:
  case ftInteger:
  case ftAutoInc:
  case ftLargeint: v.Int = integer(); break;
  case ftBoolean: {
    std::string b = LowerCase(raw);
    if (b == "true" || b == "1")
      v.Int = 1;
    else if (b == "false" || b == "0")
      v.Int = 0;
    else
      fail(" is not a Boolean");
    break;
  }
  case ftFloat:
  case ftCurrency: {
    auto r = std::from_chars(raw.data(), raw.data() + raw.size(), v.Float);
    if (r.ec != std::errc() || r.ptr != raw.data() + raw.size())
      fail(" is not a number");
    break;
  }
  case ftBCD:
    if (!TextToScaled(raw, v.Int))
      fail(" is not an amount");
    break;
  case ftDate:
  case ftTime:
  case ftDateTime: v.Float = ReadDateTime(raw, c.Type, c.Name, row); break;
  case ftBlob:
  case ftGraphic:
  case ftBytes:
  case ftVarBytes: v.Bytes = DecodeBase64(raw, c.Name, row); break;
  case ftMemo:
  // The base64 wraps UTF-8 text, so it is decoded to bytes before the characters are converted.
  case ftFmtMemo: v.Bytes = Text1252::FromUtf8(DecodeBase64(raw, c.Name, row)); break;
  default: v.Bytes = Text1252::FromUtf8(raw);
  }
  return v;
}

} // namespace

TPacket Read(const std::string &bytes) {
  std::string encoding = DeclaredEncoding(bytes);
  std::string utf8;
  // The mark is tested before the declared encoding, which cannot be read from two-byte text by a
  // search for "<?xml".
  bool utf16 = bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') ||
                                     (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
  if (utf16) {
    utf8 = Utf16ToUtf8(bytes);
  } else if (encoding.empty()) {
    // Without a declaration, bytes that are valid UTF-8 are taken as such and others as
    // Windows-1252.
    utf8 = Text1252::IsValidUtf8(bytes) ? bytes : Text1252::ToUtf8(bytes);
  } else if (encoding == "utf-8" || encoding == "utf8") {
    utf8 = bytes;
  } else if (encoding == "windows-1252" || encoding == "cp1252" || encoding == "iso-8859-1" ||
             encoding == "latin1" || encoding == "iso_8859-1" || encoding == "us-ascii") {
    utf8 = Text1252::ToUtf8(bytes);
  } else {
    Fail("the encoding \"" + encoding + "\" is not supported");
  }
  // The result is held until the parser has run, so that a parse error is reported ahead of a
  // fault found by the scan.
  XmlCheck::TXmlScan scan = XmlCheck::Scan(utf8);
  pugi::xml_document doc;
  // The encoding is forced because the text is UTF-8 by now, even where its declaration still
  // names another one.
  pugi::xml_parse_result parsed =
      doc.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed)
    Fail(std::string(parsed.description()) + " at offset " + std::to_string(parsed.offset));
  if (!scan.Fault.empty())
    Fail(scan.Fault + " at offset " + std::to_string(scan.FaultOffset));
  pugi::xml_node root = doc.child("DATAPACKET");
  if (!root)
    Fail("no DATAPACKET element");
  pugi::xml_node fields = root.child("METADATA").child("FIELDS");
  if (!fields)
    Fail("no METADATA/FIELDS element");
  TPacket packet;
  for (pugi::xml_node f : fields.children("FIELD"))
    packet.Columns.push_back(ColumnOf(f));
  // The parser compares attribute names in UTF-8, so the column names are converted back once,
  // before the rows are read.
  std::vector<std::string> names;
  for (const TDbColumn &c : packet.Columns)
    names.push_back(Text1252::ToUtf8(c.Name));
  for (pugi::xml_node row : root.child("ROWDATA").children("ROW")) {
    // Values start out null, and a row that lacks an attribute for a column keeps that null.
    std::vector<TDbValue> values(packet.Columns.size());
    for (size_t i = 0; i < packet.Columns.size(); ++i) {
      pugi::xml_attribute a = row.attribute(names[i].c_str());
      if (a)
        values[i] = ValueOf(packet.Columns[i], a.value(), packet.Rows.size() + 1);
    }
    packet.Rows.push_back(std::move(values));
  }
  return packet;
}

} // namespace DataPacket
