// Definition streams: binary values of every kind, extended floats, bad bytes,
// headers, and the text form converted both ways with its faults.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/streaming/FormData.h"
#include "platform/streaming/FormText.h"
#include "tests/TestTools.h"

namespace {

using TestTools::Bytes;

// Checks the binary definition format and its text form against each other and against fixed
// bytes. Single values go through Decode, which also insists that no byte is left over; whole
// objects are written by FormData and read back in a fixed order, resource header if there is one,
// then signature, then object. Text goes through FormText::Parse and Print, and the results are
// compared as bytes or text, so that a lost kind or digit shows. Faulty input must raise, and
// several tests also pin the exact message.
TFormValue Decode(const std::string &bytes) {
  TFormBinaryReader r(bytes.data(), bytes.size());
  TFormValue v = r.ReadValue();
  EXPECT_EQ(r.Remaining(), 0u);
  return v;
}

TEST(StreamForm, EveryValueKindDecodes) {
  // Each row starts with the kind byte, followed by the payload with its lowest byte first: 0x2C,
  // 0x01 is 0x012C, or 300. Short strings carry a one-byte length, long ones a four-byte length,
  // and wide strings count 16-bit units, so the surrogate pair has a count of 2 yet yields a
  // single "?".
  struct Case {
    const char *what;
    std::string bytes;
    TValueType kind;
    Variant value;
  } cases[] = {
      {"int8", Bytes({2, 0xFE}), vaInt8, Variant(int8_t(-2))},
      {"int16", Bytes({3, 0x2C, 0x01}), vaInt16, Variant(int16_t(300))},
      {"int32", Bytes({4, 0x90, 0xEE, 0xFE, 0xFF}), vaInt32, Variant(-70000)},
      {"int64", Bytes({19, 0x00, 0xF2, 0x05, 0x2A, 0x01, 0, 0, 0}), vaInt64,
       Variant(int64_t(5000000000))},
      {"extended 0", Bytes({5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), vaExtended, Variant(0.0)},
      {"extended 1", Bytes({5, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}), vaExtended, Variant(1.0)},
      {"extended -2.5", Bytes({5, 0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0xC0}), vaExtended,
       Variant(-2.5)},
      {"extended 0.1", Bytes({5, 0xCD, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFB, 0x3F}),
       vaExtended, Variant(0.1)},
      {"extended 1e300", Bytes({5, 0x2D, 0xDD, 0xAC, 0x03, 0x40, 0xE4, 0x21, 0xBF, 0xE3, 0x43}),
       vaExtended, Variant(1e300)},
      {"single", Bytes({15, 0, 0, 0, 0x3F}), vaSingle, Variant(0.5f)},
      {"currency", Bytes({16, 0x48, 0xE8, 0x01, 0, 0, 0, 0, 0}), vaCurrency,
       Variant(Currency::FromDouble(12.5))},
      {"date", Bytes({17, 0, 0, 0, 0, 0x08, 0xF9, 0xE5, 0x40}), vaDate,
       Variant::FromDate(45000.25)},
      {"double", Bytes({21, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}), vaDouble, Variant(1.0)},
      {"string", Bytes({6, 3, 'a', 'b', 'c'}), vaString, Variant("abc")},
      {"long string", Bytes({12, 3, 0, 0, 0, 'x', 'y', 'z'}), vaLString, Variant("xyz")},
      {"wide string", Bytes({18, 3, 0, 0, 0, 0xE9, 0, 0xAC, 0x20, 0x2D, 0x4E}), vaWString,
       Variant("\xE9\x80?")}, // e-acute, euro sign, a character code page 1252 lacks
      {"wide surrogate pair", Bytes({18, 2, 0, 0, 0, 0x3D, 0xD8, 0x00, 0xDE}), vaWString,
       Variant("?")},
      {"utf-8 string", Bytes({20, 5, 0, 0, 0, 'c', 'a', 'f', 0xC3, 0xA9}), vaUTF8String,
       Variant("caf\xE9")},
      {"false", Bytes({8}), vaFalse, Variant(false)},
      {"true", Bytes({9}), vaTrue, Variant(true)},
      {"nil", Bytes({13}), vaNil, Variant()},
      {"null", Bytes({0}), vaNull, Variant::Null()},
      {"list", Bytes({1, 2, 1, 6, 1, 'a', 0}), vaList, Variant::Array({Variant(1), Variant("a")})},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TFormValue v = Decode(c.bytes);
    EXPECT_EQ(v.Kind, c.kind);
    Variant got = v.AsVariant();
    // The type is compared as well as the value, so a number delivered in another numeric type
    // fails even if the two compare equal.
    EXPECT_EQ(got.Type(), c.value.Type());
    EXPECT_EQ(got, c.value);
    // Every kind is written back byte for byte.
    std::string again;
    // Writes the decoded TFormValue, not the variant. The wide rows show why: their variant holds
    // "?" for a character it cannot express, so the original units have to survive in the value
    // itself.
    FormData::WriteValue(again, v);
    EXPECT_EQ(again, c.bytes);
  }
}

TEST(StreamForm, StructuredKinds) {
  TFormValue ident = Decode(Bytes({7, 4, 'c', 'l', 'R', 'e'}));
  EXPECT_EQ(ident.AsIdent(), "clRe");
  // A set is a run of length-prefixed names closed by a zero length, so an empty name cannot be a
  // member.
  TFormValue set = Decode(Bytes({11, 1, 'a', 2, 'b', 'c', 0}));
  EXPECT_EQ(set.Names, (std::vector<std::string>{"a", "bc"}));
  TFormValue bin = Decode(Bytes({10, 2, 0, 0, 0, 0, 0xFF}));
  // The explicit length is needed because the data starts with a zero byte, where a plain C string
  // would end.
  EXPECT_EQ(bin.Bytes, std::string("\0\xFF", 2));
  // Collection: an item with an order value, an item without.
  TFormValue coll = Decode(Bytes({14, 2, 5, 1, 1, 'X', 2, 9, 0, 1, 0, 0}));
  // After the kind byte, the first item is order 5 (2, 5), a list start (1), property X with value
  // 9 (1, 'X', 2, 9) and an end (0). The second is just a list start and an end, and the last zero
  // closes the collection. ASSERT stops the test before a short list is indexed.
  ASSERT_EQ(coll.Items.size(), 2u);
  EXPECT_TRUE(coll.Items[0].HasOrder);
  EXPECT_EQ(coll.Items[0].Order.Int, 5);
  ASSERT_EQ(coll.Items[0].Properties.size(), 1u);
  EXPECT_EQ(coll.Items[0].Properties[0].Name, "X");
  EXPECT_EQ(coll.Items[0].Properties[0].Value.Int, 9);
  EXPECT_FALSE(coll.Items[1].HasOrder);
}

// A class name of 240 bytes or more starts with a byte that reads as a prefix,
// an empty one with the byte that ends a list.
TEST(StreamForm, ClassNamesOfAnyLengthKeepTheirPlace) {
  // The lengths are picked by their byte: 250 is 0xFA and 240 is 0xF0, the lowest value with F as
  // its high half. Both must be read as lengths even though a prefix could stand in the same
  // place.
  TFormObject root;
  root.ClassName = std::string(250, 'T');
  root.Name = "X";
  TFormObject child;
  child.ClassName = std::string(240, 'C');
  root.Children.push_back(child);
  root.Children.emplace_back(); // and an empty one, whose length byte ends a list
  std::string written = FormData::WriteStream(root);
  TFormBinaryReader r(written.data(), written.size());
  r.ReadSignature();
  TFormObject read = r.ReadObject();
  EXPECT_EQ(read.ClassName, root.ClassName);
  // If the empty child's length byte were taken for the end of the list, only one child would be
  // read here.
  ASSERT_EQ(read.Children.size(), 2u);
  EXPECT_EQ(read.Children[0].ClassName, child.ClassName);
  EXPECT_EQ(read.Children[1].ClassName, "");
  EXPECT_EQ(FormData::WriteStream(read), written);
}

TEST(StreamForm, ExtendedConversionBothWays) {
  // The list reaches both ends of the double range. 5e-324 is the smallest subnormal double, which
  // an extended can hold as a normal number.
  for (double d : {0.0, -0.0, 1.0, -2.5, 0.1, 1e300, -1e-300, 123456.789, 5e-324,
                   std::numeric_limits<double>::max()}) {
    SCOPED_TRACE(d);
    auto b = FormData::DoubleToExtended(d);
    double back = FormData::ExtendedToDouble(b);
    EXPECT_EQ(back, d);
    // -0.0 == 0.0 is true, so the comparison above would miss a lost sign.
    EXPECT_EQ(std::signbit(back), std::signbit(d));
  }
  // Infinity and NaN are tested apart from the loop, since NaN never equals itself.
  EXPECT_TRUE(std::isinf(FormData::ExtendedToDouble(FormData::DoubleToExtended(INFINITY))));
  EXPECT_TRUE(std::isnan(FormData::ExtendedToDouble(FormData::DoubleToExtended(NAN))));
  // Beyond the double range an extended becomes infinite, not garbage.
  EXPECT_TRUE(std::isinf(FormData::ExtendedToDouble({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x7F})));
}

// Decimal text becomes the extended value nearest to it, over the whole
// extended range, and prints as the shortest text that reads back to it.
TEST(StreamForm, TextFloatsAreTheNearestExtended) {
  // The printed text can differ from the input: "-2.50" loses its zero, "2.0" keeps one decimal,
  // and the smallest extended, given with twenty digits, prints as "4e-4951" because that one
  // digit already reads back to it.
  struct Case {
    const char *text;
    // Lowest byte first, with sign and exponent in the last two. Bytes not listed are zero, so {}
    // is positive zero.
    std::array<uint8_t, 10> bytes;
    const char *printed;
  } cases[] = {
      {"25.4", {0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0xCB, 0x03, 0x40}, "25.4"},
      {"0.1", {0xCD, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFB, 0x3F}, "0.1"},
      {"0.3", {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0xFD, 0x3F}, "0.3"},
      {"-2.50", {0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0xC0}, "-2.5"},
      {"2.0", {0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0x40}, "2.0"},
      {"0.0", {}, "0.0"},
      {"123456789.123456789",
       {0xE7, 0xA6, 0x5B, 0xF3, 0xA3, 0xA2, 0x79, 0xEB, 0x19, 0x40},
       "123456789.123456789"},
      {"1.0E-4000", {0xC0, 0x05, 0x38, 0x4F, 0x86, 0x73, 0x3D, 0x9C, 0x17, 0x0C}, "1e-4000"},
      {"1e4932", {0xCD, 0xF6, 0x7E, 0x5C, 0xA9, 0xB2, 0x2C, 0xD7, 0xFE, 0x7F}, "1e+4932"},
      {"1.18973149535723176502e4932",
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x7F},
       "1.189731495357231765e+4932"},
      {"1e-4940", {0x62, 0x8E, 0x27, 0x63, 0x06, 0, 0, 0, 0, 0}, "1e-4940"},
      {"3.6451995318824746025e-4951", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "4e-4951"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    TFormObject o = FormText::Parse(std::string("object X: TX\n  P = ") + c.text + "\nend\n");
    const TFormValue &v = o.Properties.at(0).Value;
    EXPECT_EQ(v.Kind, vaExtended);
    // Compared as raw bytes because a double could not tell these values apart: 1.0E-4000 would be
    // zero in it.
    EXPECT_EQ(v.Extended, c.bytes);
    EXPECT_EQ(FormText::Print(o), std::string("object X: TX\n  P = ") + c.printed + "\nend\n");
  }
  // The extended of the double nearest 25.4 is another value, and keeps its own text.
  TFormObject o;
  o.ClassName = "TX";
  o.Name = "X";
  // The argument is a double, so 25.4 is rounded to 53 bits before it is widened to the 64 of an
  // extended. The text "25.4" in the table is rounded once, straight to 64 bits, and gives other
  // bytes.
  o.Properties.push_back({"P", TFormValue::ExtendedFloat(25.4)});
  std::string text = FormText::Print(o);
  EXPECT_NE(text.find("P = 25.399999999999998579\n"), std::string::npos) << text;
  EXPECT_EQ(FormText::Parse(text).Properties.at(0).Value.Extended, o.Properties[0].Value.Extended);
  // Encodings without the integer bit print the value they hold.
  o.Properties[0].Value = TFormValue::ExtendedFloat({0, 0, 0, 0, 0, 0, 0, 0x40, 0x00, 0x40});
  // The top mantissa byte 0x40 stands for 0.5 and the exponent 0x4000 for a factor of 2, which
  // gives 1.0.
  EXPECT_NE(FormText::Print(o).find("P = 1.0\n"), std::string::npos);
  // This exponent is the one reserved for infinity and NaN, which have no decimal text, so Print
  // must raise.
  o.Properties[0].Value = TFormValue::ExtendedFloat({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F});
  EXPECT_THROW(FormText::Print(o), EWriteError);
}

// Truncated and hostile streams raise and allocate nothing unbounded.
TEST(StreamForm, BadBytesRaise) {
  // Lengths here promise far more than the stream holds, such as 200 characters with one present
  // or counts near the 32-bit limit. A reader has to compare the count with the remaining bytes
  // before it reserves memory. Kind 22 is one past the highest kind decoded above.
  struct Case {
    const char *what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"truncated int32", Bytes({4, 1, 2})},
      {"truncated extended", Bytes({5, 0, 0, 0})},
      {"string past the end", Bytes({6, 200, 'a'})},
      {"huge long string", Bytes({12, 0xFF, 0xFF, 0xFF, 0xFF, 'a'})},
      {"huge binary", Bytes({10, 0xFF, 0xFF, 0xFF, 0x7F})},
      {"huge wide count", Bytes({18, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0})},
      {"unknown kind", Bytes({22})},
      {"unterminated list", Bytes({1, 2, 1})},
      {"unterminated set", Bytes({11, 1, 'a'})},
      {"collection item without list", Bytes({14, 2, 1, 6, 0})},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TFormBinaryReader r(c.bytes.data(), c.bytes.size());
    EXPECT_THROW(r.ReadValue(), EReadError);
  }
  // Nesting deeper than the limit.
  std::string deep(1000, '\x01');
  // Each byte opens a list inside the one before, a thousand levels deep.
  TFormBinaryReader r(deep.data(), deep.size());
  try {
    r.ReadValue();
    FAIL();
  } catch (const EReadError &e) {
    // The stream is also unterminated and would raise EReadError at its end in any case, so the
    // message is checked to show that the depth limit stopped it.
    EXPECT_EQ(e.Message, "Invalid stream format");
  }
}

TEST(StreamForm, HeaderAndSignature) {
  TFormObject root;
  root.ClassName = "TForm1";
  root.Name = "Form1";
  std::string file = FormData::WriteResource(root);
  EXPECT_EQ(file.substr(0, 3), Bytes({0xFF, 10, 0}));
  // The class name is stored in upper case and closed by a zero byte.
  EXPECT_EQ(file.substr(3, 7), std::string("TFORM1\0", 7));
  TFormBinaryReader ok(file.data(), file.size());
  ok.ReadResourceHeader();
  // Three leading bytes, six letters and the closing zero make 10; six more bytes bring the
  // signature to offset 16, where the last row below damages it.
  EXPECT_EQ(ok.Offset(), 6 + 10u); // name length + 10
  ok.ReadSignature();
  EXPECT_EQ(ok.ReadObject().Name, "Form1");

  // Most rows take the good file and change one part. The others are headers that break off, one
  // inside the name and one in the bytes after it.
  struct Case {
    const char *what;
    std::string bytes;
  } cases[] = {
      {"first byte", "\xFE" + file.substr(1)},
      {"type", file.substr(0, 1) + Bytes({11, 0}) + file.substr(3)},
      {"no name end", Bytes({0xFF, 10, 0, 'A', 'B'})},
      {"short", Bytes({0xFF, 10, 0, 0, 1, 2})},
      {"signature", file.substr(0, 16) + "TPF1" + file.substr(20)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TFormBinaryReader r(c.bytes.data(), c.bytes.size());
    try {
      // Both calls sit in the try because the signature row has an intact header and must fail
      // only in the second one.
      r.ReadResourceHeader();
      r.ReadSignature();
      FAIL();
    } catch (const EFilerError &e) {
      EXPECT_EQ(e.Message, "Invalid stream format");
    }
  }
}

using TestTools::ReadFile;

TEST(StreamForm, TextToBinaryAndBackIsStable) {
  std::string text = ReadFile(VLX_SOURCE_DIR "/tests/fixtures/definitions/every_spelling.txt");
  ASSERT_FALSE(text.empty());
  TFormObject parsed = FormText::Parse(text);
  std::string binary = FormData::WriteResource(parsed);
  TFormBinaryReader r(binary.data(), binary.size());
  r.ReadResourceHeader();
  r.ReadSignature();
  TFormObject read = r.ReadObject();
  EXPECT_EQ(r.Remaining(), 0u);
  std::string printed = FormText::Print(read);
  // The printed text is not compared with the fixture, which may spell values in ways Print does
  // not choose. What must hold is that it parses to the same binary and that printing it again
  // changes nothing.
  EXPECT_EQ(FormData::WriteResource(FormText::Parse(printed)), binary);
  EXPECT_EQ(FormText::Print(FormText::Parse(printed)), printed);

  // The spellings chose the kinds.
  const TFormObject &report = read.Children.at(0);
  EXPECT_EQ(report.Flags, ffChildPos);
  EXPECT_EQ(report.Position.Int, 2);
  auto kindOf = [&](const char *name) {
    for (const auto &p : report.Properties)
      if (p.Name == name)
        return p.Value.Kind;
    // A missing property has to be reported here: the vaNull returned next is also the kind
    // expected for "Unset", which would otherwise pass when absent.
    ADD_FAILURE() << name;
    return vaNull;
  };
  struct Kind {
    const char *name;
    TValueType kind;
  } kinds[] = {{"Tag", vaInt32},        {"Big", vaInt64},          {"Small", vaInt8},
               {"Medium", vaInt16},     {"Ratio", vaExtended},     {"Half", vaSingle},
               {"Money", vaCurrency},   {"When", vaDate},          {"Wide", vaWString},
               {"Euro", vaString},      {"Long", vaLString},       {"Flag", vaTrue},
               {"Nothing", vaNil},      {"Unset", vaNull},         {"Link", vaIdent},
               {"Font.Style", vaSet},   {"Lines.Strings", vaList}, {"Picture.Data", vaBinary},
               {"Params", vaCollection}};
  for (const auto &k : kinds)
    EXPECT_EQ(kindOf(k.name), k.kind) << k.name;
  EXPECT_EQ(read.Children.at(1).Flags, ffInherited);
  EXPECT_EQ(read.Children.at(2).Flags, ffInline | ffChildPos);
}

TEST(StreamForm, TextValues) {
  auto value = [](const std::string &text) {
    TFormObject o = FormText::Parse("object X: TX\n  P = " + text + "\nend\n");
    return o.Properties.at(0).Value;
  };
  EXPECT_EQ(value("'a'#13#10'b'").Bytes, "a\r\nb");
  // A plus sign joins string parts across a line break, while the parts in the row above join by
  // standing side by side.
  EXPECT_EQ(value("'x' + \n   'y'").Bytes, "xy");
  EXPECT_EQ(value("#$41").Bytes, "A");
  EXPECT_EQ(value("'caf\xC3\xA9'").Bytes, "caf\xE9"); // literal UTF-8 in the text
  EXPECT_EQ(value("#128").Kind, vaWString);           // a C1 control code page 1252 lacks
  EXPECT_EQ(value("#129").Bytes, "\x81");             // one of the five undefined bytes
  // Currency is held in ten-thousandths: 12.5 times 10000 is 125000, and -0.0001 is the smallest
  // step, -1.
  EXPECT_EQ(value("12.5c").Int, 125000);
  EXPECT_EQ(value("-0.0001c").Int, -1);
  // The kind follows the size of the number: 2147483647 is the largest 32-bit value and one more
  // needs 64 bits, while -129 is one below the range of an int8.
  EXPECT_EQ(value("2147483647").Kind, vaInt32);
  EXPECT_EQ(value("2147483648").Kind, vaInt64);
  EXPECT_EQ(value("-129").Kind, vaInt16);
  EXPECT_EQ(value("1E3").Float, 1000);
  EXPECT_EQ(value("true").Kind, vaTrue);
  EXPECT_EQ(value("[ a , b ]").Names.size(), 2u);
  // Spaces and line breaks between digit pairs are skipped, and either letter case is accepted.
  EXPECT_EQ(value("{ 0a 0B\n 0c }").Bytes, "\x0A\x0B\x0C");
}

TEST(StreamForm, TextFaultsNameTheLine) {
  struct Case {
    std::string text;
    const char *message;
  } cases[] = {
      {"object X: TX\n  P = 'abc\nend\n", "Unterminated string on line 2"},
      {"object X: TX\n  P = \nend\n", "\"end\" expected on line 3"}, // P took "end" as its value
      {"object X: TX\n\n  P = {0A0}\nend\n", "Odd number of hexadecimal digits on line 3"},
      {"object X: TX\n  P = 99999999999999999999\nend\n", "Number out of range on line 2"},
      {"object X: TX\n  P = 1.2e4932\nend\n", "Number out of range on line 2"},
      {"object X: TX\n  P = 1e-4952\nend\n", "Number out of range on line 2"},
      {"object X: TX\n  P = 1.23456c\nend\n", "Currency has at most four decimals on line 2"},
      {"object X: TX\n  P = 1\n", "\"end\" expected on line 2"},
      {"object X: TX\n  P = )\nend\n", "Unexpected character \")\" on line 2"},
      {"thing X: TX\nend\n", "\"object\" expected on line 1"},
      {"object X: TX\nend\nobject Y: TY\nend\n", "Text after the end of the object on line 3"},
      {"object X: TX\n  P = <\n    thing\n  end>\nend\n", "\"item\" expected on line 3"},
      {"object X: TX\n  P = 'a\xFF'\nend\n", "Invalid UTF-8 text on line 2"},
      {"object X: TX [99999999999]\nend\n", "Integer expected on line 1"},
      {"object X: TX [", "Number expected on line 1"},
      {"object X: TX\n  P = (\n    1\n    Null)\nend\n", "Null cannot stand in a list on line 4"},
      {"object X: T" + std::string(300, 'x') + "\nend\n", "Name too long on line 1"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    try {
      FormText::Parse(c.text);
      // ADD_FAILURE lets the remaining rows run, where FAIL would leave the test at the first text
      // accepted.
      ADD_FAILURE() << "accepted";
    } catch (const EParserError &e) {
      EXPECT_EQ(e.Message, c.message);
    }
  }
  // Two hundred lists are opened and none closed. Only the exception class is checked, so this
  // shows that such text is refused, not which check refuses it.
  std::string deep = "object X: TX\n  P = " + std::string(200, '(') + "\nend\n";
  EXPECT_THROW(FormText::Parse(deep), EParserError);
}

} // namespace
