// Font look-up and the text-metrics service: the substitutes and the faces
// names resolve to, widths and heights of the Liberation faces against values
// measured once from Debian's fonts-liberation2 files, additivity, caching and
// the outline fields.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/graphics/FontMetrics.h"
#include "platform/graphics/Graphics.h"
#include "tests/ChildProcess.h"
#include "tests/TestTools.h"

namespace {

struct TWidthCase {
  const char *Name;
  TFontStyles Style;
  int Size; // points at 96 pixels per inch
  const char *Text;
  int Width;
  int Height;
};

// Measured from the font files with FreeType directly (hinted advances at
// the pixel em, rounded to whole pixels) and usWinAscent + usWinDescent.
const TWidthCase Widths[] = {
    {"Arial", 0, 10, "Hello, World", 70, 15},
    {"Arial", 0, 12, "Hello, World", 88, 17},
    {"Arial", 0, 10, "Total: 1234.56", 83, 15},
    {"Arial", fsBold, 10, "Hello, World", 77, 15},
    {"Arial", fsBold, 12, "Total: 1234.56", 105, 17},
    {"Times New Roman", fsItalic, 10, "Hello, World", 70, 15},
    {"Times New Roman", fsItalic, 12, "iiii WWWW", 72, 17},
    {"Times New Roman", fsBold | fsItalic, 12, "Hello, World", 83, 17},
    {"Courier New", 0, 10, "Hello, World", 96, 15},
    {"Courier New", 0, 12, "Total: 1234.56", 140, 18},
    {"Courier New", fsBold, 12, "iiii WWWW", 90, 18},
    // The classic names are measured as the faces they stand for, whatever
    // other font packages offer under those names.
    {"Helvetica", 0, 10, "Hello, World", 70, 15},
    {"Helvetica", fsBold, 12, "Total: 1234.56", 105, 17},
    {"Times", fsBold | fsItalic, 12, "Hello, World", 83, 17},
    {"Courier", 0, 12, "Total: 1234.56", 140, 18},
};

TEST(GraphicsFont, MeasuredWidthsAndHeights) {
  for (const auto &c : Widths) {
    TFont font;
    font.SetName(c.Name);
    font.SetStyle(c.Style);
    font.SetSize(c.Size);
    const auto &m = font.Metrics();
    EXPECT_EQ(m.TextWidth(c.Text), c.Width) << c.Name << " " << c.Size << " " << c.Text;
    EXPECT_EQ(m.CellHeight(), c.Height) << c.Name << " " << c.Size;
  }
}

TEST(GraphicsFont, WidthsAreAdditive) {
  for (const auto &c : Widths) {
    TFont font;
    font.SetName(c.Name);
    font.SetStyle(c.Style);
    font.SetSize(c.Size);
    const auto &m = font.Metrics();
    int sum = 0;
    for (const char *p = c.Text; *p; ++p)
      sum += m.TextWidth(std::string(1, *p));
    EXPECT_EQ(sum, m.TextWidth(c.Text)) << c.Name << " " << c.Text;
  }
}

TEST(GraphicsFont, MetricFacesResolveToLiberation) {
  EXPECT_EQ(FontMetrics::ResolvedFamily("Arial", 0), "Liberation Sans");
  EXPECT_EQ(FontMetrics::ResolvedFamily("Times New Roman", fsBold), "Liberation Serif");
  EXPECT_EQ(FontMetrics::ResolvedFamily("Courier New", fsItalic), "Liberation Mono");
  // Pattern syntax in a name is only part of a family name, never parsed.
  EXPECT_NO_THROW(FontMetrics::ResolvedFamily("Arial:style=Bold:file=/etc/passwd", 0));
  EXPECT_FALSE(FontMetrics::ResolvedFamily("No Such Face At All", 0).empty());
}

struct TResolveCase {
  const char *Name;
  TFontStyles Style;
  const char *Family; // of the face file
  const char *File;   // its name, without the folder
};

// Names that resolve to a fixed face: the substitutes, then the classic faces
// bound to their metric-compatible files.
const TResolveCase Resolved[] = {
    {"Arial", 0, "Liberation Sans", "LiberationSans-Regular.ttf"},
    {"ARIAL", fsBold, "Liberation Sans", "LiberationSans-Bold.ttf"},
    {"Helvetica", 0, "Liberation Sans", "LiberationSans-Regular.ttf"},
    {"helvetica", fsItalic, "Liberation Sans", "LiberationSans-Italic.ttf"},
    {"Arial CE", fsBold | fsItalic, "Liberation Sans", "LiberationSans-BoldItalic.ttf"},
    {"Arial CYR", 0, "Liberation Sans", "LiberationSans-Regular.ttf"},
    {"Arial Greek", 0, "Liberation Sans", "LiberationSans-Regular.ttf"},
    {"Arial TUR", 0, "Liberation Sans", "LiberationSans-Regular.ttf"},
    {"Arial Baltic", 0, "Liberation Sans", "LiberationSans-Regular.ttf"},
    {"Times New Roman", 0, "Liberation Serif", "LiberationSerif-Regular.ttf"},
    {"Times", 0, "Liberation Serif", "LiberationSerif-Regular.ttf"},
    {"Times", fsBold, "Liberation Serif", "LiberationSerif-Bold.ttf"},
    {"Times New Roman CE", fsItalic, "Liberation Serif", "LiberationSerif-Italic.ttf"},
    {"Times New Roman CYR", 0, "Liberation Serif", "LiberationSerif-Regular.ttf"},
    {"Times New Roman Greek", 0, "Liberation Serif", "LiberationSerif-Regular.ttf"},
    {"Times New Roman TUR", 0, "Liberation Serif", "LiberationSerif-Regular.ttf"},
    {"Times New Roman Baltic", 0, "Liberation Serif", "LiberationSerif-Regular.ttf"},
    {"Courier New", 0, "Liberation Mono", "LiberationMono-Regular.ttf"},
    {"Courier", 0, "Liberation Mono", "LiberationMono-Regular.ttf"},
    {"Courier", fsBold | fsItalic, "Liberation Mono", "LiberationMono-BoldItalic.ttf"},
    {"Courier New CE", 0, "Liberation Mono", "LiberationMono-Regular.ttf"},
    {"Courier New CYR", 0, "Liberation Mono", "LiberationMono-Regular.ttf"},
    {"Courier New Greek", fsBold, "Liberation Mono", "LiberationMono-Bold.ttf"},
    {"Courier New TUR", 0, "Liberation Mono", "LiberationMono-Regular.ttf"},
    {"Courier New Baltic", 0, "Liberation Mono", "LiberationMono-Regular.ttf"},
};

TEST(GraphicsFont, NamesResolveThroughTheSubstitutes) {
  for (const auto &c : Resolved) {
    const auto &m = FontMetrics::Get(c.Name, c.Style, 13);
    EXPECT_EQ(m.FamilyName(), c.Family) << c.Name << " " << int(c.Style);
    EXPECT_EQ(std::filesystem::path(m.FileName()).filename().string(), c.File)
        << c.Name << " " << int(c.Style);
  }
  // The old screen names stand for the screen faces, whatever those are here.
  EXPECT_EQ(FontMetrics::Get("Helv", 0, 13).FileName(),
            FontMetrics::Get("MS Sans Serif", 0, 13).FileName());
  EXPECT_EQ(FontMetrics::Get("Tms Rmn", 0, 13).FileName(),
            FontMetrics::Get("MS Serif", 0, 13).FileName());
}

// Any other name is fontconfig's best TrueType or OpenType face: never a
// Type 1 or bitmap file, which have none of the tables text metrics use.
TEST(GraphicsFont, OtherNamesFindOnlyOutlineFaces) {
  for (const char *name :
       {"Arial Narrow", "Symbol", "Bookman Old Style", "Palatino Linotype", "Century Schoolbook",
        "Zapf Chancery", "Fixed", "Helvetica Narrow", "No Such Face At All", ""})
    for (TFontStyles style : {0, int(fsBold), int(fsBold | fsItalic)}) {
      const auto &m = FontMetrics::Get(name, TFontStyles(style), 1000);
      EXPECT_TRUE(m.TextMetric().PitchAndFamily & FontMetrics::tmpfTrueType)
          << name << " " << style << " " << m.FileName();
      EXPECT_TRUE(m.HasOutline()) << name << " " << style << " " << m.FileName();
      EXPECT_GT(m.TextWidth("Hello"), 0) << name << " " << m.FileName();
    }
}

// Run in a child process by MachinesWithFewFaces, whose font configuration
// holds only some folders; VLX_FONT_CASE says which, VLX_METRIC_FOLDER where
// the Liberation files are looked for first.
CHILD_TEST(GraphicsFont, FewFacesInChild) {
  const char *which = std::getenv("VLX_FONT_CASE");
  const char *metricFolder = std::getenv("VLX_METRIC_FOLDER");
  ASSERT_NE(which, nullptr);
  ASSERT_NE(metricFolder, nullptr);
  std::string faces = which;
  FontMetrics::SetMetricFaceFolder(metricFolder);
  if (faces == "package only") {
    // fontconfig knows no Liberation face: the package's own files serve.
    const std::string folder = "/usr/share/fonts/truetype/liberation2/";
    EXPECT_EQ(FontMetrics::Get("Arial", 0, 13).FileName(), folder + "LiberationSans-Regular.ttf");
    EXPECT_EQ(FontMetrics::Get("Helvetica", fsBold, 13).FileName(),
              folder + "LiberationSans-Bold.ttf");
    EXPECT_EQ(FontMetrics::Get("Courier New", fsItalic, 13).FileName(),
              folder + "LiberationMono-Italic.ttf");
    EXPECT_EQ(FontMetrics::Get("Times New Roman", fsBold | fsItalic, 13).FileName(),
              folder + "LiberationSerif-BoldItalic.ttf");
    EXPECT_THROW(FontMetrics::Get("Arial Narrow", 0, 13), EFontError);
    return;
  }
  // No Liberation files, neither in that folder (missing, or holding another
  // family under the package's file names) nor known to fontconfig: the
  // classic faces are missing rather than measured as some other face.
  EXPECT_THROW(FontMetrics::Get("Arial", 0, 13), EFontError);
  EXPECT_THROW(FontMetrics::Get("Helvetica", fsBold, 13), EFontError);
  EXPECT_THROW(FontMetrics::Get("Courier New", 0, 13), EFontError);
  if (faces == "dejavu and type 1") {
    const auto &narrow = FontMetrics::Get("Arial Narrow", 0, 13);
    EXPECT_EQ(narrow.FileName().rfind("/usr/share/fonts/truetype/dejavu/", 0), 0u)
        << narrow.FileName();
    EXPECT_TRUE(narrow.HasOutline());
  } else {
    // Only Type 1 faces: nothing to measure with.
    EXPECT_THROW(FontMetrics::Get("Arial Narrow", 0, 13), EFontError);
  }
}

TEST(GraphicsFont, MachinesWithFewFaces) {
  const std::string dejavu = "/usr/share/fonts/truetype/dejavu";
  const std::string type1 = "/usr/share/fonts/type1/urw-base35";
  ASSERT_TRUE(std::filesystem::is_directory(type1)) << "fonts-urw-base35 is a test package";
  TestTools::TTempFolder temp("fonts");
  const std::string folder = temp.Path().string();
  ASSERT_TRUE(std::filesystem::is_directory(folder));
  // A folder whose files have the package's names but hold another family.
  const std::string impostors = folder + "/impostors/";
  std::filesystem::create_directory(impostors);
  for (const char *name :
       {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationMono-Regular.ttf"})
    std::filesystem::copy_file(dejavu + "/DejaVuSans.ttf", impostors + name);
  struct {
    const char *Case;
    std::vector<std::string> Dirs;
    std::string MetricFolder;
  } cases[] = {
      {"dejavu and type 1", {dejavu, type1}, folder + "/missing/"},
      {"type 1", {type1}, impostors},
      {"package only", {type1}, "/usr/share/fonts/truetype/liberation2/"},
  };
  for (const auto &c : cases) {
    std::string config = folder + "/fonts.conf";
    std::ofstream out(config);
    out << "<?xml version=\"1.0\"?>\n<fontconfig>\n";
    for (const std::string &dir : c.Dirs)
      out << "  <dir>" << dir << "</dir>\n";
    out << "  <cachedir>" << folder << "/cache</cachedir>\n</fontconfig>\n";
    out.close();
    std::vector<std::string> env = {"FONTCONFIG_FILE=" + config,
                                    std::string("VLX_FONT_CASE=") + c.Case,
                                    "VLX_METRIC_FOLDER=" + c.MetricFolder};
    for (const char *name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
      if (const char *value = std::getenv(name))
        env.push_back(std::string(name) + "=" + value);
    EXPECT_TRUE(RunTestInChild("GraphicsFont.FewFacesInChild", env)) << c.Case;
  }
}

TEST(GraphicsFont, SizeHeightAndResolution) {
  EXPECT_EQ(FontMetrics::MulDiv(10, 96, 72), 13);
  EXPECT_EQ(FontMetrics::MulDiv(-7, 3, 2), -11); // -10.5 rounds away from zero
  EXPECT_EQ(FontMetrics::MulDiv(1, 2, 0), -1);
  TFont font;
  font.SetName("Arial");
  font.SetSize(10);
  EXPECT_EQ(font.Height(), -13);
  EXPECT_EQ(font.Size(), 10);
  // The same size on a 300 dpi canvas: a larger pixel em.
  TFont printer;
  printer.SetPixelsPerInch(300);
  printer.Assign(font);
  EXPECT_EQ(printer.Height(), -42);
  EXPECT_EQ(printer.Metrics().PixelEm(), 42);
  // A positive height is the cell: 15 pixels of cell is the 13-pixel em.
  font.SetHeight(15);
  EXPECT_EQ(font.Metrics().PixelEm(), 13);
  EXPECT_EQ(font.Metrics().CellHeight(), 15);
}

TEST(GraphicsFont, MeasuringIsCached) {
  const auto &a = FontMetrics::Get("Arial", fsBold, 20);
  const auto &b = FontMetrics::Get("Arial", fsBold, 20);
  EXPECT_EQ(&a, &b);
  EXPECT_NE(&a, &FontMetrics::Get("Arial", fsBold, 21));
}

// Advances load on first use: measuring at one size while drawing at another
// of the same face leaves the drawing size active, and widths do not depend on
// what was measured before.
TEST(GraphicsFont, MeasuringKeepsTheActiveSize) {
  const auto &small = FontMetrics::Get("Arial", 0, 13);
  const auto &large = FontMetrics::Get("Arial", 0, 40);
  FT_Face face = large.ActivateFace();
  FT_Size drawing = face->size;
  int wide = small.TextWidth("Qz~#");
  EXPECT_EQ(face->size, drawing);
  EXPECT_LT(wide, large.TextWidth("Qz~#"));
  EXPECT_EQ(small.TextWidth("Qz~#"), wide);
  int sum = 0;
  for (char c : std::string("Qz~#"))
    sum += small.CharWidth(static_cast<unsigned char>(c));
  EXPECT_EQ(sum, wide);
}

// Liberation Sans Regular at an em of 1000, against its own tables: units per
// em 2048, bbox (-1114, -621, 2666, 2007), usWinAscent 1854, usWinDescent 434,
// sCapHeight 1409, sxHeight 1082, xAvgCharWidth 1187, advanceWidthMax 2740.
TEST(GraphicsFont, OutlineFieldsAgainstTheFontTables) {
  const auto &m = FontMetrics::Get("Arial", 0, 1000);
  ASSERT_TRUE(m.HasOutline());
  const auto &o = m.OutlineMetric();
  EXPECT_EQ(o.FontBoxLeft, -544);
  EXPECT_EQ(o.FontBoxTop, 980);
  EXPECT_EQ(o.FontBoxRight, 1302);
  EXPECT_EQ(o.FontBoxBottom, -303);
  EXPECT_EQ(o.ItalicAngle, 0);
  EXPECT_EQ(o.CapEmHeight, 688);
  EXPECT_EQ(o.XHeight, 528);
  const auto &t = m.TextMetric();
  EXPECT_EQ(t.Ascent, 905);
  EXPECT_EQ(t.Descent, 212);
  EXPECT_EQ(t.InternalLeading, 117);
  EXPECT_EQ(t.AveCharWidth, 580);
  EXPECT_EQ(t.MaxCharWidth, 1338);
  EXPECT_EQ(t.FirstChar, 32);
  EXPECT_EQ(t.LastChar, 255);
  EXPECT_TRUE(t.PitchAndFamily & FontMetrics::tmpfTrueType);
  EXPECT_EQ(FontMetrics::Get("Arial", fsItalic, 1000).OutlineMetric().ItalicAngle, -12);
  EXPECT_FALSE(FontMetrics::Get("Courier New", 0, 1000).TextMetric().PitchAndFamily &
               FontMetrics::tmpfVariablePitch);
}

} // namespace
