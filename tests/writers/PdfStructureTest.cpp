// The PDF document structure: object order and numbers, the cross-reference
// table and trailer, the information dictionary, page objects and their
// contents streams, standard font objects and hexadecimal and JPEG image
// objects; every file is checked by qpdf.
#include <gtest/gtest.h>

#include <cctype>
#include <map>

#include "tests/writers/PdfTestTools.h"
#include "writers/RLPDFWriter.h"

using namespace PdfTestTools;

namespace {

// Writes small documents into memory streams with TRLPDFWriter, compares their bytes with the
// expected objects and passes the results to qpdf and poppler's tools. ObjectOffsets finds the
// objects by scanning the bytes, and ExpectXrefMatches holds that scan against the cross-reference
// table, so the table is not checked with the writer's own numbers. A document runs from
// BeginDocument through its pages, images and fonts to EndDocument, and its stream is read only
// after that. The last two tests drive TRLPDFXref and TRLPDFNumberList without a writer. The fixed
// date keeps the expected bytes repeatable.
const char *const Date = "D:20260101120000";

// Object number -> offset, as the file's own bytes show them.
std::map<int, size_t> ObjectOffsets(const std::string &pdf) {
  std::map<int, size_t> found;
  // The search hits the space after the object number, so the number itself lies before the match
  // and has to be read backwards.
  for (size_t at = pdf.find(" 0 obj"); at != std::string::npos; at = pdf.find(" 0 obj", at + 1)) {
    size_t start = at;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(pdf[start - 1])))
      --start;
    // Only a number at the start of a line counts, which leaves out the same characters inside a
    // string or a stream. For "12 0 obj" the walk goes two digits back and stores 12 with the
    // offset of its first digit.
    if (start < at && (start == 0 || pdf[start - 1] == '\n'))
      found[std::stoi(pdf.substr(start, at - start))] = start;
  }
  return found;
}

// Checks that every xref entry points at its object's first byte.
void ExpectXrefMatches(const std::string &pdf) {
  // The line break in front keeps the later "startxref" from matching, which a backward search for
  // the bare word would find first.
  size_t xref = pdf.rfind("\r\nxref\r\n");
  ASSERT_NE(xref, std::string::npos);
  // 11 is the length of "startxref" and its CR LF; stoul then stops at the end of the digits.
  size_t start = std::stoul(pdf.substr(pdf.rfind("startxref\r\n") + 11));
  EXPECT_EQ(start, xref + 2);
  std::map<int, size_t> objects = ObjectOffsets(pdf);
  // The 8 bytes skipped are the CR LF found above, "xref" and its own CR LF, which leaves pos on
  // the line "0 5" of a table with five entries.
  size_t pos = xref + 8;
  size_t lineEnd = pdf.find("\r\n", pos);
  // Skips the "0 " of the first object number: in "0 5" one character is left, and count becomes
  // 5.
  int count = std::stoi(pdf.substr(pos + 2, lineEnd - pos - 2));
  pos = lineEnd + 2;
  // Entries are exactly 20 bytes long with their CR LF, so entry n can be reached by
  // multiplication. Entry 0 is the head of the free list and belongs to no object.
  EXPECT_EQ(pdf.substr(pos, 20), "0000000000 65535 f\r\n");
  EXPECT_EQ(static_cast<int>(objects.size()), count - 1);
  for (int n = 1; n < count; ++n) {
    std::string entry = pdf.substr(pos + 20 * n, 20);
    ASSERT_EQ(entry.substr(10), " 00000 n\r\n") << n;
    // A number the scan did not find yields 0 here, which cannot pass for an offset because the
    // file begins with its "%PDF" header.
    EXPECT_EQ(std::stoul(entry.substr(0, 10)), objects[n]) << "object " << n;
  }
}

TEST(PdfStructure, DocumentWithoutPages) {
  TTempFolder dir;
  TMemoryStream out;
  TRLPDFWriter w(out);
  w.BeginDocument(794, 1123, {}, Date);
  w.EndDocument();
  std::string pdf = out.AsString();
  // Objects 4 and 3 are written last and in that order, but the table goes by number, so offset
  // 203 of object 3 stands before 118 of object 4. The media box is the page in points: 794 * 72 /
  // 96 = 595.5 and 1123 * 72 / 96 = 842.25.
  const char *expected = "%PDF-1.2\r\n"
                         "1 0 obj <<\r\n/CreationDate(D:20260101120000)\r\n>> endobj\r\n"
                         "2 0 obj <<\r\n/Type/Catalog\r\n/Pages 3 0 R\r\n>> endobj\r\n"
                         "4 0 obj <<\r\n/ProcSet [ /PDF/Text/ImageB ]\r\n/Font <<\r\n>>\r\n"
                         "/XObject <<\r\n>>\r\n>> endobj\r\n"
                         "3 0 obj <<\r\n/Type/Pages\r\n/Count 0\r\n"
                         "/MediaBox [ 0 0 595.5 842.25 ]\r\n/Kids [ ]\r\n>> endobj\r\n"
                         "xref\r\n0 5\r\n0000000000 65535 f\r\n"
                         "0000000010 00000 n\r\n0000000066 00000 n\r\n"
                         "0000000203 00000 n\r\n0000000118 00000 n\r\n"
                         "trailer\r\n<<\r\n/Size 5\r\n/Root 2 0 R\r\n/Info 1 0 R\r\n>>\r\n"
                         "startxref\r\n292\r\n%%EOF\r\n";
  EXPECT_EQ(pdf, expected);
  ExpectXrefMatches(pdf);
  ExpectQpdfCleanBytes(pdf);
}

TEST(PdfStructure, InfoStringsAreEscapedAndWrittenInOrder) {
  TMemoryStream out;
  TRLPDFWriter w(out);
  TRLPDFFilterDocumentInfo info;
  info.Title = "Sales (2026) \\ north";
  info.Author = "Ana";
  info.KeyWords = "a\tb";
  info.Producer = "P";
  w.BeginDocument(794, 1123, info, Date);
  w.EndDocument();
  std::string pdf = out.AsString();
  // One search string covers both escaping and order: parentheses and the backslash get a
  // backslash, the tab becomes octal 011, and nothing may stand between the entries or before the
  // closing ">>".
  EXPECT_NE(pdf.find("/CreationDate(D:20260101120000)\r\n/Title(Sales \\(2026\\) \\\\ north)\r\n"
                     "/Author(Ana)\r\n/Keywords(a\\011b)\r\n/Producer(P)\r\n>> endobj"),
            std::string::npos)
      << pdf;
  // Fields left empty must leave out their keys altogether, not write empty strings.
  EXPECT_EQ(pdf.find("/Subject"), std::string::npos);
  EXPECT_EQ(pdf.find("/Creator"), std::string::npos);
  ExpectQpdfCleanBytes(pdf);
}

// Info strings are code page 1252; any byte outside ASCII sends the string as
// UTF-16BE with a byte-order mark, which every reader decodes.
TEST(PdfStructure, InfoStringsOutsideAsciiReachReadersAsUnicode) {
  TTempFolder dir;
  TMemoryStream out;
  TRLPDFWriter w(out);
  TRLPDFFilterDocumentInfo info;
  // In code page 1252 these bytes are o with acute, the euro sign and the two curly quotes; the
  // last three have Unicode numbers far from their byte values, 20AC, 201C and 201D, so widening
  // the bytes would not do.
  info.Title = "Relat\xF3rio \x80 \x93x\x94";
  info.Author = "(\xC9)";
  info.Subject = "Plain (ASCII)";
  w.BeginDocument(794, 1123, info, Date);
  w.BeginPage(794, 1123); // pdfinfo reads no document without pages
  w.EndPage();
  w.EndDocument();
  std::string pdf = out.AsString();
  // The choice is made for each string alone: Title and Author turn hexadecimal, while Subject
  // stays literal. Inside the hexadecimal form parentheses need no backslash and are plain units,
  // 0028 and 0029.
  EXPECT_NE(pdf.find("/Title<FEFF00520065006C0061007400F300720069006F002020AC0020201C0078201D>\r\n"
                     "/Subject(Plain \\(ASCII\\))\r\n/Author<FEFF002800C90029>\r\n"),
            std::string::npos)
      << pdf;
  fs::path file = dir / "info.pdf";
  out.SaveToFile(file.string());
  ExpectQpdfClean(file);
  CommandResult r = RunCommand("pdfinfo -enc UTF-8 " + Quote(file.string()));
  EXPECT_EQ(r.Status, 0) << r.Output;
  // The added line break lets the search for a break, the name and a colon find a field on the
  // first line too.
  const std::string lines = "\n" + r.Output;
  auto field = [&](const std::string &name) {
    size_t at = lines.find("\n" + name + ":");
    if (at == std::string::npos)
      return std::string("(missing)");
    // Skips the line break, the name and the colon, hence size plus 2, and then the blanks pdfinfo
    // pads its columns with.
    at = lines.find_first_not_of(' ', at + name.size() + 2);
    return lines.substr(at, lines.find('\n', at) - at);
  };
  EXPECT_EQ(field("Title"), "Relat\u00F3rio \u20AC \u201Cx\u201D") << r.Output;
  EXPECT_EQ(field("Author"), "(\u00C9)") << r.Output;
  EXPECT_EQ(field("Subject"), "Plain (ASCII)") << r.Output;
}

// One page with one text in a standard font: objects 5 page, 6 contents,
// 7 length, 8 font, then 4 resources and 3 page tree; trailer size 9.
TEST(PdfStructure, OnePageWithOneStandardFont) {
  TTempFolder dir;
  TMemoryStream out;
  TRLPDFWriter w(out);
  w.BeginDocument(794, 1123, {}, Date);
  w.BeginPage(794, 1123);
  int f = w.RegisterFont("helvetica", 0);
  w.WriteLine("BT");
  w.WriteLine("/F" + std::to_string(f) + " 12 Tf");
  w.WriteLine(w.Point(96, 96) + " Td");
  w.WriteLine("(Hello \\(PDF\\)) Tj");
  w.WriteLine("ET");
  w.EndPage();
  // The font object is written after the page is closed, which gives it number 8, behind the
  // contents and their length.
  ASSERT_TRUE(w.WriteStandardFont(f));
  w.EndDocument();
  std::string pdf = out.AsString();
  std::map<int, size_t> objects = ObjectOffsets(pdf);
  std::vector<int> order;
  std::vector<std::pair<size_t, int>> byOffset;
  // The map is sorted by number, so the pairs are turned round and sorted by offset to show the
  // order in the file.
  for (auto [n, at] : objects)
    byOffset.push_back({at, n});
  std::sort(byOffset.begin(), byOffset.end());
  for (auto [at, n] : byOffset)
    order.push_back(n);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 5, 6, 7, 8, 4, 3}));
  EXPECT_NE(pdf.find("/Size 9\r\n"), std::string::npos);
  EXPECT_NE(pdf.find("8 0 obj <<\r\n/Type/Font/Subtype/Type1/Name/F1/BaseFont/Helvetica"
                     "/Encoding/WinAnsiEncoding\r\n>> endobj"),
            std::string::npos);
  EXPECT_NE(pdf.find("5 0 obj <<\r\n/Type/Page\r\n/Parent 3 0 R\r\n/Resources 4 0 R\r\n"
                     "/MediaBox [ 0 0 595.5 842.25 ]\r\n/Contents 6 0 R\r\n>> endobj"),
            std::string::npos);
  // The length counts the stream bytes up to the CR LF of the last operator line.
  size_t s = pdf.find("stream\r\n") + 8;
  // The first "stream" with a line break is the opening one, as "endstream" comes after it. The
  // difference e - s is therefore the byte count that object 7 must hold.
  size_t e = pdf.find("endstream");
  EXPECT_NE(pdf.find("7 0 obj\r\n" + std::to_string(e - s) + "\r\nendobj"), std::string::npos);
  EXPECT_NE(pdf.find("/Kids [ 5 0 R ]"), std::string::npos);
  ExpectXrefMatches(pdf);

  fs::path file = dir / "one.pdf";
  out.SaveToFile(file.string());
  ExpectQpdfClean(file);
  EXPECT_NE(PdfText(file).find("Hello (PDF)"), std::string::npos);
  std::string fonts = PdfFonts(file);
  EXPECT_NE(fonts.find("Helvetica"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("Type 1"), std::string::npos) << fonts;
}

TEST(PdfStructure, StandardFontVariantsAndSymbolFontsWithoutEncoding) {
  TTempFolder dir;
  TMemoryStream out;
  TRLPDFWriter w(out);
  w.BeginDocument(794, 1123, {}, Date);
  w.BeginPage(794, 1123);
  // Style 1 is bold, 2 italic and 3 both, and names match in any letter case. Symbol is asked for
  // in bold but has to come out as plain Symbol.
  const std::pair<const char *, uint8_t> fonts[] = {
      {"Courier", 1}, {"times-roman", 2}, {"Symbol", 1}, {"ZapfDingbats", 0}, {"Helvetica", 3}};
  int y = 100;
  for (auto [name, style] : fonts) {
    int f = w.RegisterFont(name, style);
    w.WriteLine("BT /F" + std::to_string(f) + " 10 Tf " + w.Point(96, y) + " Td (abc) Tj ET");
    y += 40;
  }
  w.EndPage();
  // Relies on RegisterFont numbering new fonts from 1 in the order they are registered.
  for (int i = 1; i <= 5; ++i)
    ASSERT_TRUE(w.WriteStandardFont(i));
  w.EndDocument();
  std::string pdf = out.AsString();
  EXPECT_NE(pdf.find("/BaseFont/Courier-Bold/Encoding/WinAnsiEncoding\r\n"), std::string::npos);
  EXPECT_NE(pdf.find("/BaseFont/Times-Italic/Encoding/WinAnsiEncoding\r\n"), std::string::npos);
  // The line break straight after the name proves that no /Encoding follows for the symbol fonts.
  EXPECT_NE(pdf.find("/BaseFont/Symbol\r\n"), std::string::npos);
  EXPECT_NE(pdf.find("/BaseFont/ZapfDingbats\r\n"), std::string::npos);
  EXPECT_NE(pdf.find("/BaseFont/Helvetica-BoldOblique/Encoding"), std::string::npos);
  fs::path file = dir / "fonts.pdf";
  out.SaveToFile(file.string());
  ExpectQpdfClean(file);
  std::string listed = PdfFonts(file);
  for (const char *name :
       {"Courier-Bold", "Times-Italic", "Symbol", "ZapfDingbats", "Helvetica-BoldOblique"})
    EXPECT_NE(listed.find(name), std::string::npos) << name << "\n" << listed;
}

TEST(PdfStructure, BitmapImagesAreHexadecimalRgbFourteenPixelsToALine) {
  struct Case {
    int Width, Height;
    std::string Data; // stream bytes between "stream" and "endstream"
  };
  std::vector<uint8_t> red15;
  for (int i = 0; i < 15; ++i)
    red15.insert(red15.end(), {0xFF, 0x00, 0x10});
  std::string line14, last;
  for (int i = 0; i < 14; ++i)
    line14 += "FF0010";
  // A break follows every fourteenth pixel, even the last one, so the 14-pixel image has ">" on a
  // line of its own. Rows add no break: 1 by 2 pixels give the same bytes as 2 by 1.
  const Case cases[] = {
      {2, 1, "FF00000000FF>\r\n"},
      {15, 1, line14 + "\r\nFF0010>\r\n"},
      {14, 1, line14 + "\r\n>\r\n"},
      {1, 2, "FF00000000FF>\r\n"},
  };
  const uint8_t redBlue[] = {0xFF, 0, 0, 0, 0, 0xFF};
  for (const Case &c : cases) {
    TMemoryStream out;
    TRLPDFWriter w(out);
    w.BeginDocument(794, 1123, {}, Date);
    const uint8_t *pixels = c.Width == 15 || c.Width == 14 ? red15.data() : redBlue;
    EXPECT_EQ(w.WriteBitmapImage(c.Width, c.Height, pixels), 1);
    w.EndDocument();
    std::string pdf = out.AsString();
    size_t s = pdf.find("stream\r\n") + 8;
    size_t e = pdf.find("endstream");
    EXPECT_EQ(pdf.substr(s, e - s), c.Data) << c.Width;
    // Length object 5 reserved before the image object 6.
    EXPECT_NE(pdf.find("6 0 obj <<\r\n/Type/XObject\r\n/Subtype/Image\r\n/Width " +
                       std::to_string(c.Width) + "\r\n/Height " + std::to_string(c.Height) +
                       "\r\n/ColorSpace/DeviceRGB\r\n/BitsPerComponent 8\r\n/Length 5 0 R\r\n"
                       "/Filter [/ASCIIHexDecode]\r\n>>\r\nstream\r\n"),
              std::string::npos)
        << pdf;
    // The length includes the closing ">" and its CR LF: 12 digits + 1 + 2 = 15 for the two-pixel
    // images.
    EXPECT_NE(pdf.find("5 0 obj\r\n" + std::to_string(c.Data.size()) + "\r\nendobj"),
              std::string::npos);
    EXPECT_NE(pdf.find("/Image1 6 0 R"), std::string::npos);
    ExpectQpdfCleanBytes(pdf);
  }
}

TEST(PdfStructure, ImagesOnTwoPagesAreNumberedInOrderAndPlaced) {
  TTempFolder dir;
  TMemoryStream out;
  TRLPDFWriter w(out);
  w.BeginDocument(794, 1123, {}, Date);
  const uint8_t pixels[] = {0xFF, 0, 0, 0, 0, 0xFF};
  for (int page = 0; page < 2; ++page) {
    int a = w.WriteBitmapImage(2, 1, pixels);
    int b = w.WriteBitmapImage(1, 2, pixels);
    // Numbers run on through the document instead of starting again on each page: 1 and 2, then 3
    // and 4.
    EXPECT_EQ(a, 2 * page + 1);
    EXPECT_EQ(b, 2 * page + 2);
    w.BeginPage(794, 1123);
    // An image fills the unit square, so the second matrix makes it 72 points, one inch, on each
    // side after the first has moved it into place.
    for (int index : {a, b})
      w.WriteLine("q 1 0 0 1 " + w.Point(96, 192) + " cm 72 0 0 72 0 0 cm /Image" +
                  std::to_string(index) + " Do Q");
    w.EndPage();
  }
  w.EndDocument();
  fs::path file = dir / "images.pdf";
  out.SaveToFile(file.string());
  std::string pdf = out.AsString();
  ExpectXrefMatches(pdf);
  ExpectQpdfClean(file);
  EXPECT_NE(pdf.find("/Count 2"), std::string::npos);
  CommandResult r = RunCommand("pdfimages -list " + Quote(file.string()));
  EXPECT_EQ(r.Status, 0) << r.Output;
  EXPECT_NE(r.Output.find("rgb"), std::string::npos) << r.Output;
}

// Large documents keep only a window of offsets in memory; the entries that
// leave it, and objects reserved early and written last, still land right.
TEST(PdfStructure, CrossReferenceOfManyObjectsWithLateOnes) {
  TMemoryStream out;
  TRLPDFWriter w(out);
  w.BeginDocument(794, 1123, {}, Date);
  int early = w.ReserveObjectNumber();
  const int count = 3 * static_cast<int>(TRLPDFXref::Window);
  for (int i = 0; i < count; ++i) {
    // Zero asks for a fresh number, whereas the late object below passes the one reserved before
    // the loop.
    w.BeginPlainObject(0);
    w.WriteLine(std::to_string(i));
    w.EndPlainObject();
  }
  w.BeginPlainObject(early);
  w.WriteLine("(late)");
  w.EndPlainObject();
  w.EndDocument();
  std::string pdf = out.AsString();
  // Four objects belong to any document, one was reserved and count were written; entry 0 makes
  // the size count + 6.
  EXPECT_NE(pdf.find("/Size " + std::to_string(count + 6) + "\r\n"), std::string::npos);
  ExpectXrefMatches(pdf);
  ExpectQpdfCleanBytes(pdf);
}

TEST(PdfStructure, CrossReferenceWindowStaysSmallAndFindsMissingObjects) {
  TRLPDFXref xref;
  const int count = 4 * static_cast<int>(TRLPDFXref::Window);
  // Starts at 2 so that number 1 stays open while the window moves on past it.
  for (int n = 2; n <= count; ++n) {
    xref.Set(n, n * 10);
    EXPECT_LT(xref.WindowSize(), 2 * TRLPDFXref::Window);
  }
  // A number can be set once only, also when it was set long ago.
  EXPECT_THROW(xref.Set(5, 1), EInvalidOperation);
  EXPECT_THROW(xref.ForEach(count, [](int64_t) {}), EInvalidOperation); // 1 is missing
  // The failed ForEach must leave the table usable: 1 can still be filled in late and then comes
  // first in the walk.
  xref.Set(1, 7);
  EXPECT_THROW(xref.Set(1, 7), EInvalidOperation);
  std::vector<int64_t> seen;
  xref.ForEach(count, [&](int64_t offset) { seen.push_back(offset); });
  ASSERT_EQ(static_cast<int>(seen.size()), count);
  EXPECT_EQ(seen[0], 7);
  EXPECT_EQ(seen[1], 20);
  EXPECT_EQ(seen[count - 1], int64_t(count) * 10);
}

TEST(PdfStructure, NumberListsKeepAscendingNumbers) {
  TRLPDFNumberList list;
  // The steps between neighbours run from 1 to 2980000, so both close and distant numbers have to
  // survive the round trip.
  const std::vector<int> numbers = {1, 2, 130, 131, 20000, 3000000, 3000001};
  for (int n : numbers)
    list.Add(n);
  std::vector<int> back;
  list.ForEach([&](int n) { back.push_back(n); });
  EXPECT_EQ(back, numbers);
  EXPECT_EQ(list.Count(), 7);
  // Repeating the last number is refused, so ascending means strictly ascending.
  EXPECT_THROW(list.Add(3000001), EInvalidOperation);
}

} // namespace
