// The PDF writer's formatting primitives: numbers and points whatever the
// locale, string and name escaping, dash patterns, standard font names and
// their variants, and the object numbering with reserved numbers.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <locale>
#include <random>
#include <string>
#include <vector>

#include "writers/RLPDFWriter.h"

using namespace RLPDFFilter;

namespace {

// A number and the text expected for it, used both for plain numbers and for pixels turned into
// points.
struct NumCase {
  double Value;
  const char *Text;
};

TEST(PdfPrimitives, NumbersHaveAtMostFourDecimalsWithoutTrailingZeros) {
  // A value that rounds to zero keeps its sign, so -0.00001 gives "-0". 0.50196 rounds to 0.5020
  // and then loses its last zero. 0.00005 goes up because the nearest double lies slightly above
  // the half.
  const NumCase cases[] = {
      {1.5, "1.5"},         {3, "3"},
      {0.50196, "0.502"},   {0, "0"},
      {-0.00001, "-0"},     {-2.25, "-2.25"},
      {842.25, "842.25"},   {1.0 / 3, "0.3333"},
      {1234567, "1234567"}, {0.00005, "0.0001"},
      {10, "10"},           {100.1, "100.1"},
  };
  for (const NumCase &c : cases)
    EXPECT_EQ(Num(c.Value), c.Text) << c.Value;
}

// The shortest form of the exact decimal value rounded to four places, the
// rule every number follows, whichever way the writer computes it.
std::string ExactFourDecimals(double x) {
  // Large enough for any finite double: at most 309 digits, a sign, the point and four decimals.
  char buf[400];
  char *end = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 4).ptr;
  // Four decimals are asked for, so there is a point that stops this loop before the whole digits:
  // 10 becomes "10.0000", then "10.", and the step after it drops the point. Zeros of the whole
  // part are never touched.
  while (end[-1] == '0')
    --end;
  if (end[-1] == '.')
    --end;
  return std::string(buf, end);
}

TEST(PdfPrimitives, NumbersRoundTheExactValue) {
  // The fixed seed gives the same values on each run, so a failure can be repeated.
  std::mt19937_64 random(7);
  std::vector<double> values = {0.00005,         -0.00005, 0.00015,  2.00005,
                                1e11 + 0.5,      1e12,     -1e13,    1e300,
                                123456789.12345, 0.99995,  -0.99995, 5e-5 - 1e-20};
  for (int c = 0; c < 256; ++c)
    values.push_back(c / 255.0);
  for (int i = 0; i < 20000; ++i) {
    values.push_back(static_cast<int>(random() % 200001) - 100000 + 0.0); // whole pixels
    values.push_back((static_cast<int>(random() % 2000001) - 1000000) / 96.0 * 72);
    // The shift leaves 53 random bits, as many as a double holds exactly. Scaled by 2^-40 they
    // reach up to 8192, and the subtraction centres them on zero.
    values.push_back(std::ldexp(static_cast<double>(random() >> 11), -40) - 4096);
    // Values halfway between two results of four decimals, where a tiny error in the computation
    // tips the rounding. The cast to a signed type comes before the subtraction, which would
    // otherwise wrap around in the unsigned type.
    values.push_back((static_cast<int64_t>(random() % 2000000) - 1000000) / 10000.0 + 0.00005);
  }
  for (double v : values)
    ASSERT_EQ(Num(v), ExactFourDecimals(v)) << std::setprecision(20) << v;
}

TEST(PdfPrimitives, PointsAreThreeQuartersOfPixels) {
  const NumCase cases[] = {{96, "72"}, {1123, "842.25"}, {1, "0.75"},    {2, "1.5"},
                           {-4, "-3"}, {0, "0"},         {794, "595.5"}, {3, "2.25"}};
  for (const NumCase &c : cases)
    EXPECT_EQ(Pt(c.Value), c.Text) << c.Value;
}

// Whole pixels take an integer path; it must give the text of the general one
// everywhere, near and beyond the range where it computes in integers too.
TEST(PdfPrimitives, WholePixelsGiveTheTextOfThePoints) {
  // Besides the ends of the 64-bit range, these include twice the 32-bit ends, about as far as the
  // difference of two 32-bit coordinates can reach.
  std::vector<int64_t> values = {INT64_MIN, INT64_MAX, INT64_MIN + 1, int64_t(INT32_MIN) * 2,
                                 int64_t(INT32_MAX) * 2 + 1};
  for (int64_t edge : {int64_t(1) << 26, int64_t(133333333), int64_t(1) << 53})
    for (int64_t d = -3; d <= 3; ++d) {
      // Three values on either side of each edge, with both signs, catch a limit that is off by
      // one.
      values.push_back(edge + d);
      values.push_back(-edge + d);
    }
  for (int64_t v = -300000; v <= 300000; ++v)
    values.push_back(v);
  std::mt19937_64 random(11);
  for (int i = 0; i < 200000; ++i) {
    // Spread over -2^33 to 2^33, while the next line draws from the full 64-bit range. Small pixel
    // values are already covered one by one by the loop before.
    values.push_back(static_cast<int64_t>(random() % (int64_t(1) << 34)) - (int64_t(1) << 33));
    values.push_back(static_cast<int64_t>(random()));
  }
  for (int64_t v : values) {
    std::string whole, general;
    AppendWholePt(whole, v);
    // From 2^53 on, the conversion to double may change the value, and the whole-pixel path must
    // then give the text of the converted value, not of the exact one.
    AppendPt(general, static_cast<double>(v));
    ASSERT_EQ(whole, general) << v;
  }
}

// A process-wide locale with a decimal comma and thousands grouping, as the
// service's format settings or a host locale could bring in.
struct CommaDecimals : std::numpunct<char> {
  // Under this locale a stream would print 1234.5 as "1.234,5", which is not a PDF number.
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

TEST(PdfPrimitives, NumbersIgnoreTheLocale) {
  // The locale takes over the facet and deletes it with its last copy, so there is no delete here.
  // The former global locale is kept and set back at the end, as later tests run in the same
  // process.
  std::locale old = std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
  EXPECT_EQ(Num(1234.5), "1234.5");
  EXPECT_EQ(Pt(1123), "842.25");
  std::locale::global(old);
}

TEST(PdfPrimitives, ColoursAreThreeFractions) {
  // Each channel is divided by 255 and written by the number rules: 128 / 255 = 0.50196 becomes
  // 0.502.
  EXPECT_EQ(TRLPDFWriter::Color({255, 128, 0}), "1 0.502 0");
  EXPECT_EQ(TRLPDFWriter::Color({0, 0, 0}), "0 0 0");
  EXPECT_EQ(TRLPDFWriter::Color({51, 102, 204}), "0.2 0.4 0.8");
}

TEST(PdfPrimitives, PointsAndRectanglesFlipAgainstThePageHeight) {
  TMemoryStream out;
  TRLPDFWriter w(out);
  w.SetPageHeight(1123);
  EXPECT_EQ(w.Point(96, 0), "72 842.25");
  EXPECT_EQ(w.Point(0, 1123), "0 0");
  // The arguments are left, top, right and bottom in pixels; the result is the lower left corner
  // with width and height. The y is (1123 - 60) * 0.75 = 797.25, taken from the bottom edge and
  // not the top.
  EXPECT_EQ(w.Rect(10, 20, 30, 60), "7.5 797.25 15 30");
  w.SetPageHeight(794); // a landscape page in a portrait document
  EXPECT_EQ(w.Point(0, 0), "0 595.5");
}

// Plain C strings, so a case cannot hold a zero byte; that input is checked apart, with an
// explicit length.
struct TextCase {
  const char *In;
  const char *Out;
};

TEST(PdfPrimitives, LiteralStringsEscapeParenthesesBackslashAndControls) {
  // Controls always take three octal digits, so a digit that follows in the text cannot be read as
  // part of the escape.
  const TextCase cases[] = {
      {"plain", "plain"},
      {"a(b)\\c", "a\\(b\\)\\\\c"},
      {"tab\there", "tab\\011here"},
      {"line\nfeed", "line\\012feed"},
      {"\x7f", "\\177"},
      {"\x01\x1f", "\\001\\037"},
      {"caf\xe9 \x80", "caf\xe9 \x80"}, // code page 1252 bytes stay as they are
      {"", ""},
  };
  for (const TextCase &c : cases)
    EXPECT_EQ(EscapeString(c.In), c.Out) << c.In;
  EXPECT_EQ(EscapeString(std::string("a\0b", 3)), "a\\000b");
}

TEST(PdfPrimitives, NamesEscapeDelimitersHashAndBytesOutsidePrintableAscii) {
  // The hash must itself be escaped because it opens an escape. The comma stays, since it
  // separates the style suffix in TrueType names.
  const TextCase cases[] = {
      {"Helvetica", "Helvetica"},
      {"Courier New,Bold", "Courier#20New,Bold"},
      {"A#B", "A#23B"},
      {"a(b)c<d>e[f]g{h}i/j%k", "a#28b#29c#3Cd#3Ee#5Bf#5Dg#7Bh#7Di#2Fj#25k"},
      {"S\xe3o", "S#E3o"},
      {"x\x7f", "x#7F"},
      {"\x21~", "!~"},
  };
  for (const TextCase &c : cases)
    EXPECT_EQ(EscapeName(c.In), c.Out) << c.In;
}

TEST(PdfPrimitives, PenStylesGiveDashPatterns) {
  // Only the values 2 to 5 have a pattern. Any other value, known or not, gives a solid line, so
  // an odd style in the data still yields a valid operator.
  const std::pair<int, const char *> cases[] = {
      {1, "[] 0 d"}, {2, "[3] 0 d"}, {3, "[1] 0 d"}, {4, "[2 1] 0 d"}, {5, "[3 5] 6 d"},
      {7, "[] 0 d"}, {6, "[] 0 d"},  {0, "[] 0 d"},  {99, "[] 0 d"},
  };
  for (const auto &[style, line] : cases)
    EXPECT_EQ(DashPattern(style), line) << style;
}

TEST(PdfPrimitives, CreationTimeIsZeroPaddedWithoutZone) {
  std::tm t{};
  // tm counts years from 1900 and months from 0, so month 0 must come out as "01".
  t.tm_year = 2026 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 5;
  t.tm_hour = 7;
  t.tm_min = 3;
  t.tm_sec = 9;
  EXPECT_EQ(CreationTime(t), "D:20260105070309");
}

struct FontCase {
  const char *Name;
  uint8_t Style;
  const char *Base; // empty: not a standard font
};

TEST(PdfPrimitives, StandardFontsTakeTheirCanonicalNameAndTheVariantOfTheStyle) {
  // The style is a set of bits: 1 bold, 2 italic, 4 underline, 8 strikeout. Only the first two
  // choose a variant. A name that already is a variant, such as Helvetica-Bold, stays as it is
  // whatever the style, and so do the symbol fonts. Blanks and case are ignored, but "Times" alone
  // does not count as standard.
  const FontCase cases[] = {
      {"Helvetica", 0, "Helvetica"},
      {"helvetica", 1, "Helvetica-Bold"},
      {"HELVETICA", 2, "Helvetica-Oblique"},
      {"Helvetica", 3, "Helvetica-BoldOblique"},
      {"Helvetica", 4 | 8, "Helvetica"},
      {"Courier", 1, "Courier-Bold"},
      {"courier", 3, "Courier-BoldOblique"},
      {"Times-Roman", 0, "Times-Roman"},
      {"times-roman", 1, "Times-Bold"},
      {"Times-Roman", 2, "Times-Italic"},
      {"Times-Roman", 3, "Times-BoldItalic"},
      {"Helvetica-Bold", 2, "Helvetica-Bold"},
      {"courier-oblique", 0, "Courier-Oblique"},
      {"Times-BoldItalic", 0, "Times-BoldItalic"},
      {"Symbol", 3, "Symbol"},
      {"zapfdingbats", 1, "ZapfDingbats"},
      {"Helve tica", 0, "Helvetica"},
      {"Courier New", 0, ""},
      {"Arial", 1, ""},
      {"Times", 0, ""},
      {"Times New Roman", 0, ""},
  };
  for (const FontCase &c : cases)
    EXPECT_EQ(StandardBaseFont(c.Name, c.Style), c.Base) << c.Name << " style " << int(c.Style);
  EXPECT_TRUE(IsSymbolicStandardFont("Symbol"));
  EXPECT_TRUE(IsSymbolicStandardFont("ZapfDingbats"));
  EXPECT_FALSE(IsSymbolicStandardFont("Helvetica"));
}

TEST(PdfPrimitives, TrueTypeNamesDropBlanksAndAddStyleSuffixes) {
  const FontCase cases[] = {
      {"Courier New", 0, "CourierNew"}, {"Arial", 1, "Arial,Bold"},
      {"Arial", 2, "Arial,Italic"},     {"Times New Roman", 3, "TimesNewRoman,BoldItalic"},
      {"Arial", 4, "Arial,Underline"},  {"Arial", 1 | 4 | 8, "Arial,Bold,Underline,StrikeOut"},
  };
  for (const FontCase &c : cases)
    EXPECT_EQ(TrueTypeBaseFont(c.Name, c.Style), c.Base) << c.Name;

  // A name token holds 1 to 127 bytes: long names are cut before the suffix,
  // never inside an escape, and an empty name is replaced.
  struct Limit {
    std::string Name;
    uint8_t Style;
    std::string Base;
  };
  // The suffix is kept whole and the name gives way: ",Bold" takes 5 bytes, leaving 127 - 5 = 122,
  // and the longest suffix takes 31, leaving 96. An escaped parenthesis takes 3 bytes, so 42 of
  // them make 126 and a 43rd would not fit; with an "A" in front they fill the 127 exactly.
  const Limit limits[] = {
      {std::string(130, 'A'), 1, std::string(122, 'A') + ",Bold"},
      {std::string(127, 'A'), 0, std::string(127, 'A')},
      {std::string(120, 'A'), 1 | 2 | 4 | 8,
       std::string(96, 'A') + ",BoldItalic,Underline,StrikeOut"},
      {std::string(50, '('), 0,
       [] {
         std::string s;
         for (int i = 0; i < 42; ++i)
           s += "#28";
         return s;
       }()},
      {"A" + std::string(50, '('), 0,
       [] {
         std::string s = "A";
         for (int i = 0; i < 42; ++i)
           s += "#28";
         return s;
       }()},
      {"", 0, "Unnamed"},
      {"   ", 2, "Unnamed,Italic"},
  };
  for (const Limit &c : limits) {
    EXPECT_EQ(TrueTypeBaseFont(c.Name, c.Style), c.Base) << c.Name;
    EXPECT_LE(TrueTypeBaseFont(c.Name, c.Style).size(), 127u) << c.Name;
  }
}

TEST(PdfPrimitives, NumberingSkipsReservedNumbers) {
  TMemoryStream out;
  TRLPDFWriter w(out);
  // Both kinds of number come from one sequence starting at 1, and none is given out twice. A new
  // number goes past whatever was reserved before it: after 3 and 4 are reserved, the next new one
  // is 5.
  EXPECT_EQ(w.NewObjectNumber(), 1);
  EXPECT_EQ(w.NewObjectNumber(), 2);
  EXPECT_EQ(w.ReserveObjectNumber(), 3);
  EXPECT_EQ(w.ReserveObjectNumber(), 4);
  EXPECT_EQ(w.NewObjectNumber(), 5);
  EXPECT_EQ(w.ReserveObjectNumber(), 6);
  EXPECT_EQ(w.ReserveObjectNumber(), 7);
  EXPECT_EQ(w.NewObjectNumber(), 8);
  EXPECT_EQ(w.ReserveObjectNumber(), 9);
  EXPECT_EQ(w.NewObjectNumber(), 10);
  EXPECT_EQ(w.HighestObjectNumber(), 10);
  EXPECT_EQ(w.ReserveObjectNumber(), 11);
  // A reserved number counts towards the highest at once, even though no new object has been
  // numbered since.
  EXPECT_EQ(w.HighestObjectNumber(), 11);
  EXPECT_EQ(w.NewObjectNumber(), 12);
}

TEST(PdfPrimitives, WritingCountsEveryByteAndEndsLinesWithCrLf) {
  TMemoryStream out;
  TRLPDFWriter w(out);
  w.WriteText("");
  w.WriteText("abc");
  w.WriteLine("de");
  // 3 + 2 bytes of text and 2 for the line end; the empty text adds nothing. The count is read
  // before the flush, so it includes bytes that may not have reached the stream yet.
  EXPECT_EQ(w.ByteCount(), 7);
  w.Flush();
  EXPECT_EQ(out.AsString(), "abcde\r\n");
}

TEST(PdfPrimitives, FontsAreRegisteredByNameIgnoringCaseAndByExactStyle) {
  TMemoryStream out;
  TRLPDFWriter w(out);
  w.BeginDocument(794, 1123, {}, "D:20260101000000");
  // The result is a position counted from 1, so font 1 is Fonts()[0].
  EXPECT_EQ(w.RegisterFont("Arial", 0), 1);
  EXPECT_EQ(w.RegisterFont("ARIAL", 0), 1);
  EXPECT_EQ(w.RegisterFont("arial", 1), 2);
  EXPECT_EQ(w.RegisterFont("Helvetica", 0), 3);
  std::string longName(200, 'x');
  EXPECT_EQ(w.RegisterFont(longName, 0), 4);
  // Names are compared after the cut to 127 bytes, so two long names that differ only beyond it
  // are the same font.
  EXPECT_EQ(w.RegisterFont(longName.substr(0, 127) + "yyy", 0), 4);
  ASSERT_EQ(w.Fonts().size(), 4u);
  // The spelling of the first registration is the one that stays; "ARIAL" did not replace it.
  EXPECT_EQ(w.Fonts()[0].Name, "Arial");
  EXPECT_EQ(w.Fonts()[3].Name.size(), 127u);
  // Page tree 3 and resources 4 were reserved by the document head.
  EXPECT_EQ(w.Fonts()[0].Number, 5);
  EXPECT_EQ(w.Fonts()[1].Number, 6);
}

} // namespace
