// The page model's graphics bridge: font metrics for PDF against the font's
// own tables.
#include <gtest/gtest.h>

#include "pagemodel/RLMetaVCL.h"

using namespace RLMetaVCL;

namespace {

// Liberation Sans (what "Arial" resolves to) at an em of 1000: advances
// measured with FreeType from the font file; the descriptor from its
// head, hhea, OS/2 and post tables (units per em 2048).
TEST(RLMetaVCL, FontMetricsOfATrueTypeFace) {
  TRLMetaFontMetrics m;
  for (int &w : m.Widths)
    w = -7;
  LoadFontMetrics("Arial", 0, m);
  EXPECT_TRUE(m.IsTrueType);
  EXPECT_EQ(m.BaseFont, "Arial");
  EXPECT_EQ(m.FirstChar, 32);
  EXPECT_EQ(m.LastChar, 255);
  EXPECT_EQ(m.Widths[31], -7); // outside the font's range: untouched
  EXPECT_EQ(m.Widths[0], -7);
  struct {
    unsigned char Char;
    int Width;
  } widths[] = {{' ', 278}, {'A', 667},  {'H', 722}, {'W', 944},
                {'i', 222}, {0xE9, 556}, {0x80, 556}};
  for (auto w : widths)
    EXPECT_EQ(m.Widths[w.Char], w.Width) << int(w.Char);
  const auto &d = m.FontDescriptor;
  EXPECT_EQ(d.Name, "Arial");
  EXPECT_EQ(d.StyleNames, "");
  EXPECT_EQ(d.Flags, 32);
  EXPECT_EQ(d.FontBBox, Rect(-544, 980, 1302, -303));
  EXPECT_EQ(d.ItalicAngle, 0);
  EXPECT_EQ(d.CapHeight, 688);
  EXPECT_EQ(d.XHeight, 528);
  EXPECT_EQ(d.Ascent, 905);
  EXPECT_EQ(d.Descent, 212);
  EXPECT_EQ(d.Leading, 117);
  EXPECT_EQ(d.MaxWidth, 1338);
  EXPECT_EQ(d.AvgWidth, 580);
  EXPECT_EQ(d.MissingWidth + d.StemV + d.StemH, 0);
}

TEST(RLMetaVCL, FontMetricsStylesAndSubstitutes) {
  struct {
    uint8_t Style;
    const char *Names;
    int ItalicAngle;
    int WidthOfI;
  } cases[] = {{0, "", 0, 222},
               {3, "BoldItalic", -12, 278},
               {2, "Italic", -12, 222},
               {15, "BoldItalicUnderlineStrikeOut", -12, 278}};
  TRLMetaFontMetrics m;
  for (const auto &c : cases) {
    LoadFontMetrics("Arial", c.Style, m);
    EXPECT_EQ(m.FontDescriptor.StyleNames, c.Names);
    EXPECT_EQ(m.FontDescriptor.ItalicAngle, c.ItalicAngle) << int(c.Style);
    EXPECT_EQ(m.Widths['i'], c.WidthOfI) << int(c.Style);
  }
  // A face the system lacks is measured as its substitute under the asked name.
  LoadFontMetrics("No Such Face", 0, m);
  EXPECT_EQ(m.BaseFont, "No Such Face");
  EXPECT_EQ(m.FontDescriptor.Name, "No Such Face");
  EXPECT_GT(m.Widths['W'], 0);
}

} // namespace
