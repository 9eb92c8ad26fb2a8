// TrueType font objects: widths lines, descriptors right after their fonts
// with numbers of their own, the style suffixes of the base font, what a
// reader lists of them, and the faces they are measured from.
#include <gtest/gtest.h>

#include "tests/writers/PdfTestTools.h"
#include "writers/RLPDFWriter.h"

using namespace PdfTestTools;

namespace {

// Made-up metrics whose widths reveal their character: code c is 500 + c wide, so a space (32)
// gives 532 and code 255 gives 755. Widths is indexed by the character code itself, not by the
// distance from the first character. A last code below the first leaves the widths unset, which
// the escaping test uses for a range that must be refused.
TRLPDFFontMetrics SampleMetrics(int first, int last) {
  TRLPDFFontMetrics m;
  m.FirstChar = first;
  m.LastChar = last;
  for (int c = first; c <= last; ++c)
    m.Widths[c] = 500 + c;
  m.BBoxLeft = -21, m.BBoxTop = 1000, m.BBoxRight = 680, m.BBoxBottom = -300;
  m.ItalicAngle = -12, m.CapHeight = 700, m.XHeight = 500, m.Ascent = 900, m.Descent = 212;
  m.Leading = 150, m.MaxWidth = 700, m.AvgWidth = 600;
  return m;
}

// The text "Font<f>" in font f on a line of its own.
void WriteFontLine(TRLPDFWriter &w, int f) {
  // The lines lie 30 pixels apart, F1 at 130 and F2 at 160, so the texts do not overlap. The
  // operators are written directly, so f must be a number RegisterFont has returned.
  w.WriteLine("BT /F" + std::to_string(f) + " 12 Tf " + w.Point(96, 100 + 30 * f) + " Td (Font" +
              std::to_string(f) + ") Tj ET");
}

TEST(PdfFonts, TrueTypeFontsListTheirWidthsEighteenToALine) {
  TMemoryStream out;
  TRLPDFWriter w(out);
  w.BeginDocument(794, 1123, {}, "D:20260101000000");
  int f = w.RegisterFont("Courier New", 1);
  w.WriteTrueTypeFont(f, SampleMetrics(32, 255));
  w.EndDocument();
  std::string pdf = out.AsString();
  // The 11 is the length of the searched text, line end included, so open lands on the first
  // width.
  size_t open = pdf.find("/Widths [\r\n") + 11;
  size_t close = pdf.find("]\r\n", open);
  std::string widths = pdf.substr(open, close - open);
  std::vector<std::string> lines;
  // A line counts only if it ends in CR LF; the last one does too, because the closing bracket
  // stands on a line of its own.
  for (size_t at = 0, next; (next = widths.find("\r\n", at)) != std::string::npos; at = next + 2)
    lines.push_back(widths.substr(at, next - at));
  // Codes 32 to 255 are 224 widths: twelve full lines of 18 make 216, and the thirteenth holds the
  // remaining 8. A space follows each width, so counting spaces counts widths.
  ASSERT_EQ(lines.size(), 13u);
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), ' '), 18) << i;
  EXPECT_EQ(std::count(lines[12].begin(), lines[12].end(), ' '), 8);
  EXPECT_EQ(lines[0].substr(0, 8), "532 533 ");
  EXPECT_EQ(lines[12].substr(lines[12].size() - 4), "755 ");
  // Font 5 (numbers 3 and 4 are the page tree and resources), descriptor 6.
  EXPECT_NE(
      pdf.find("5 0 obj <<\r\n/Type/Font/Subtype/TrueType/Name/F1/BaseFont/CourierNew,Bold\r\n"
               "/FirstChar 32\r\n/LastChar 255\r\n/Widths [\r\n"),
      std::string::npos);
  // The descriptor follows its font directly. Two values change on the way from the metrics: the
  // box is written left, bottom, right, top, and the descent, held as a positive 212, becomes
  // -212.
  EXPECT_NE(pdf.find("]\r\n/FontDescriptor 6 0 R\r\n/Encoding/WinAnsiEncoding\r\n>> endobj\r\n"
                     "6 0 obj <<\r\n/Type/FontDescriptor\r\n/FontName/CourierNew,Bold\r\n"
                     "/Flags 32\r\n/FontBBox [ -21 -300 680 1000 ]\r\n/MissingWidth 0\r\n"
                     "/StemV 73\r\n/StemH 73\r\n/ItalicAngle -12\r\n/CapHeight 700\r\n"
                     "/XHeight 500\r\n/Ascent 900\r\n/Descent -212\r\n/Leading 150\r\n"
                     "/MaxWidth 700\r\n/AvgWidth 600\r\n>> endobj\r\n"),
            std::string::npos)
      << pdf;
  ExpectQpdfCleanBytes(pdf);
}

TEST(PdfFonts, TwoTrueTypeFontsGetTwoDescriptorsReadersList) {
  TTempFolder dir;
  TMemoryStream out;
  TRLPDFWriter w(out);
  w.BeginDocument(794, 1123, {}, "D:20260101000000");
  w.BeginPage(794, 1123);
  int a = w.RegisterFont("Arial", 0);
  // The style is a set of bits: 1 is bold, 2 italic and 4 underline. A TrueType font gets them as
  // suffixes after a comma, while the standard font below becomes Helvetica-Bold.
  int b = w.RegisterFont("Times New Roman", 2 | 4);
  int c = w.RegisterFont("Helvetica", 1);
  for (int f : {a, b, c})
    WriteFontLine(w, f);
  w.EndPage();
  // The page above already refers to the fonts by number; the objects behind those numbers are
  // written only now, before the document is ended.
  w.WriteTrueTypeFont(a, SampleMetrics(32, 126));
  w.WriteTrueTypeFont(b, SampleMetrics(0, 255));
  ASSERT_TRUE(w.WriteStandardFont(c));
  w.EndDocument();
  std::string pdf = out.AsString();
  // Fonts 8, 9, 10 were reserved on the page; descriptors 11 and 12 here.
  EXPECT_NE(pdf.find("/FontDescriptor 11 0 R"), std::string::npos);
  EXPECT_NE(pdf.find("/FontDescriptor 12 0 R"), std::string::npos);
  // Descriptor 11 stands right after font 8 and so ahead of font 9 in the file. Numbers out of
  // order are fine, since a reader finds objects through the cross-reference table.
  EXPECT_LT(pdf.find("11 0 obj <<"), pdf.find("9 0 obj <<"));
  EXPECT_NE(pdf.find("/FontName/TimesNewRoman,Italic,Underline"), std::string::npos);
  fs::path file = dir / "truetype.pdf";
  out.SaveToFile(file.string());
  ExpectQpdfClean(file);
  std::string fonts = PdfFonts(file);
  EXPECT_NE(fonts.find("Arial"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("TimesNewRoman,Italic,Underline"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("Helvetica-Bold"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("TrueType"), std::string::npos) << fonts;
  std::string text = PdfText(file);
  for (const char *t : {"Font1", "Font2", "Font3"})
    EXPECT_NE(text.find(t), std::string::npos) << text;
}

// The widths and descriptor of a written TrueType font, without its name.
std::string FontBody(const std::string &pdf, const std::string &baseFont) {
  // The line end in the search text closes the name, so "Times" matches neither "TimesNewRoman"
  // nor "Times,BoldItalic".
  size_t font = pdf.find("/BaseFont/" + baseFont + "\r\n");
  size_t descriptor = pdf.find("/FontName/" + baseFont + "\r\n");
  if (font == std::string::npos || descriptor == std::string::npos)
    return "";
  size_t widths = pdf.find("/FirstChar", font);
  size_t flags = pdf.find("/Flags", descriptor);
  // The two pieces leave out what differs between equal fonts: the resource name, the base font
  // and the number of the descriptor. Fonts measured from the same face therefore give the same
  // text.
  return pdf.substr(widths, pdf.find("/FontDescriptor", widths) - widths) +
         pdf.substr(flags, pdf.find(">> endobj", flags) - flags);
}

// Fonts are measured from the faces their names resolve to: a classic name as
// the face it stands for, any other name as a face with outline tables, even
// where another package offers it as a Type 1 file.
TEST(PdfFonts, TrueTypeFontsAreMeasuredFromTheResolvedFaces) {
  TTempFolder dir;
  TMemoryStream out;
  TRLPDFWriter w(out);
  w.BeginDocument(794, 1123, {}, "D:20260101000000");
  w.BeginPage(794, 1123);
  const char *names[] = {"Times", "Times New Roman", "Arial Narrow", "Bookman Old Style"};
  // Four names in two styles, plain and bold italic (1 | 2), register eight fonts, which is why
  // the text of the last one is "Font8".
  for (const char *name : names)
    for (uint8_t style : {0, 3})
      WriteFontLine(w, w.RegisterFont(name, style));
  w.EndPage();
  // Here the filter's own code measures and writes the registered fonts, in place of the sample
  // metrics used above.
  RLPDFFilter::WriteFonts(w);
  w.EndDocument();
  std::string pdf = out.AsString();
  for (const char *style : {"", ",BoldItalic"}) {
    std::string times = FontBody(pdf, std::string("Times") + style);
    // Two fonts missing from the document would both give an empty body and compare as equal, so
    // this has to be checked first.
    EXPECT_FALSE(times.empty()) << style;
    EXPECT_EQ(times, FontBody(pdf, std::string("TimesNewRoman") + style)) << style;
  }
  fs::path file = dir / "resolved.pdf";
  out.SaveToFile(file.string());
  ExpectQpdfClean(file);
  std::string fonts = PdfFonts(file);
  // The space at the end stands for the padding of the pdffonts name column, so the plain face is
  // not mistaken for its bold italic one.
  for (const char *name : {"ArialNarrow ", "ArialNarrow,BoldItalic", "BookmanOldStyle "})
    EXPECT_NE(fonts.find(name), std::string::npos) << fonts;
  EXPECT_NE(PdfText(file).find("Font8"), std::string::npos);
}

TEST(PdfFonts, NamesOutsidePrintableAsciiAreEscaped) {
  TMemoryStream out;
  TRLPDFWriter w(out);
  w.BeginDocument(794, 1123, {}, "D:20260101000000");
  int f = w.RegisterFont("Fonte (S\xe3o)#1", 0);
  w.WriteTrueTypeFont(f, SampleMetrics(32, 40));
  // A first character above the last one is refused with an exception.
  EXPECT_THROW(w.WriteTrueTypeFont(f, SampleMetrics(40, 32)), EInvalidOperation);
  // The document is never ended here, so the writer has to be flushed before the stream is read;
  // the comma operator fixes that order.
  std::string pdf = (w.Flush(), out.AsString());
  // The space is dropped and the other special bytes become # with two hex digits: "(" is #28, the
  // byte E3 is #E3 and ")" is #29. The "#" itself turns into #23, which with the 1 after it reads
  // #231.
  EXPECT_NE(pdf.find("/BaseFont/Fonte#28S#E3o#29#231\r\n"), std::string::npos) << pdf;
}

} // namespace
