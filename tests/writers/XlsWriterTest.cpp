// The spreadsheet writer: recognition of numbers and dates, column units, the
// compound file read back by olefile, workbooks of laid-out pages read back by
// xlrd and LibreOffice, and failed runs that leave no file.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>

#include "pagemodel/RLConsts.h"
#include "pagemodel/RLMetaFile.h"
#include "pagemodel/RLUtils.h"
#include "platform/system/FormatSettings.h"
#include "tests/ChildProcess.h"
#include "tests/TestTools.h"
#include "writers/RLXLSFilter.h"

namespace {

using namespace RLXLSFilter;
using namespace TestTools;
namespace fs = std::filesystem;

// Output of a command and its exit status.
std::pair<std::string, int> RunCommand(const std::string &command) {
  std::string out;
  FILE *p = ::popen((command + " 2>&1").c_str(), "r");
  std::array<char, 4096> buf;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
    out.append(buf.data(), n);
  int rc = ::pclose(p);
  return {out, rc};
}

std::string CheckXls(const fs::path &file) {
  auto [out, rc] = RunCommand("/usr/bin/python3 " VLX_SOURCE_DIR "/tests/interop/check_xls.py '" +
                              file.string() + "'");
  EXPECT_EQ(rc, 0) << out;
  return out;
}

// The workbook stream a workbook writes.
std::string WorkbookBytes(TRLXLSWorkbook &book) {
  TMemoryStream stream;
  book.WriteWorkbookStream(stream);
  std::string b(static_cast<size_t>(stream.Size()), '\0');
  stream.SetPosition(0);
  stream.ReadBuffer(b.data(), stream.Size());
  return b;
}

// A range of one text on the sheet, as the layout would leave it.
TRLXLSRange &AddText(TRLXLSWorksheet &sheet, TRLXLSCellArea area, const std::string &value) {
  auto range = std::make_unique<TRLXLSRange>();
  range->CellArea = area;
  range->Value = value;
  sheet.AddRange(std::move(range));
  return *sheet.Ranges.back();
}

TEST(XlsValues, NumbersUnderBothDecimalSeparators) {
  struct Case {
    char Decimal;
    const char *Text;
    const char *Canonical; // empty: stays text
  };
  const Case cases[] = {
      {'.', "(1,234.50)", "-1.23450000000000E+0003"},
      {'.', "1234.5", " 1.23450000000000E+0003"},
      {'.', "0", " 0.00000000000000E+0000"},
      {'.', "0.00", " 0.00000000000000E+0000"},
      {'.', "0.5", ""},
      {'.', "007", ""},
      {'.', "+5", ""},
      {'.', "1e5", " 1.00000000000000E+0005"},
      {'.', "-", ""},
      {'.', "()", ""},
      {'.', "1,5", ""},
      {'.', "12,345,678", " 1.23456780000000E+0007"},
      {'.', "1234,567", ""},
      {'.', "1,234.5,6", ""},
      {'.', "123456789012345", " 1.23456789012345E+0014"},
      {'.', "1234567890123456", ""},
      {'.', "-42", "-4.20000000000000E+0001"},
      {'.', "12 apples", ""},
      {',', "1.234,50", " 1,23450000000000E+0003"},
      {',', "3.10", ""},
      {',', "1.2.2008", ""},
      {',', "0,50", ""},
      {',', "10", " 1,00000000000000E+0001"},
  };
  for (const Case &c : cases) {
    std::string canonical;
    bool ok = TryParseNumber(c.Text, c.Decimal, canonical);
    EXPECT_EQ(ok, *c.Canonical != 0) << c.Text;
    if (ok) {
      EXPECT_EQ(canonical, c.Canonical) << c.Text;
    }
  }
  EXPECT_DOUBLE_EQ(NumberValue(" 1,23450000000000E+0003"), 1234.5);
  EXPECT_DOUBLE_EQ(NumberValue("-1.23450000000000E+0003"), -1234.5);
}

// The value of a canonical number is the nearest double to its text, as
// strtod reads it, for every exponent.
TEST(XlsValues, NumberValuesAreTheirTextsNearestDouble) {
  int checked = 0;
  for (char decimal : {'.', ','})
    for (int i = 1; i < 3000; i += 7)
      for (int e = -40; e <= 40; e += 3) {
        std::string digits = std::to_string(i * 7919 % 1000003) + std::to_string(i);
        std::string text = (i % 2 ? "-" : "") + digits.substr(0, 1) + decimal + digits.substr(1) +
                           "e" + std::to_string(e);
        std::string canonical;
        ASSERT_TRUE(TryParseNumber(text, decimal, canonical)) << text;
        std::string read = canonical;
        read[2] = '.';
        double expect = std::strtod(read.c_str(), nullptr), got = NumberValue(canonical);
        EXPECT_EQ(std::memcmp(&expect, &got, sizeof got), 0) << canonical;
        ++checked;
      }
  EXPECT_GT(checked, 20000);
}

// Whole numbers of every length and sign read as printf's %.14E writes
// their value.
TEST(XlsValues, WholeNumbersAsPrintfWritesThem) {
  for (char decimal : {'.', ','})
    for (int n = 1; n <= 15; ++n) {
      std::string digits = std::string("987654321012345").substr(0, n);
      const std::pair<const char *, bool> forms[] = {
          {"%s", false}, {"-%s", true}, {"(%s)", true}, {"(-%s)", false}, {"(+%s)", true}};
      for (auto [form, negative] : forms) {
        char text[32];
        std::snprintf(text, sizeof text, form, digits.c_str());
        double value = std::strtod(digits.c_str(), nullptr);
        char printed[32];
        std::snprintf(printed, sizeof printed, "%.14E", value);
        int exponent = std::atoi(printed + 17);
        char expect[32];
        std::snprintf(expect, sizeof expect, "%c%c%c%.14sE%c%04d", negative ? '-' : ' ', printed[0],
                      decimal, printed + 2, exponent < 0 ? '-' : '+', std::abs(exponent));
        std::string canonical;
        ASSERT_TRUE(TryParseNumber(text, decimal, canonical)) << text;
        EXPECT_EQ(canonical, expect) << text;
      }
    }
}

TEST(XlsValues, DatesWithTheYearFixed) {
  struct Case {
    const char *Text;
    double Serial; // 0: stays text
  };
  const Case cases[] = {
      {"31/12/99", 36525}, {"1/1/05", 38353},    {"1/1/45", 52963}, {"1/1/46", 16803},
      {"5/3/2026", 46086}, {"31/02/2024", 0},    {"1/13/2024", 0},  {"12/2024", 0},
      {"29/02/1900", 0},   {"1/3/1900", 61},     {"1/1/999", 0},    {"1/1/3000", 0},
      {"001/1/2000", 0},   {"29/2/2024", 45351}, {"a/1/2000", 0},
  };
  for (const Case &c : cases) {
    std::string normalised;
    bool ok = TryParseDate(c.Text, 2026, normalised);
    EXPECT_EQ(ok, c.Serial != 0) << c.Text;
    if (ok) {
      EXPECT_EQ(normalised, c.Text);
      EXPECT_DOUBLE_EQ(DateSerial(normalised, 2026), c.Serial) << c.Text;
    }
  }
}

TEST(XlsValues, ColumnUnitsRoundHalvesToEven) {
  EXPECT_EQ(PixelsToColumnUnits(5), 190);
  EXPECT_EQ(PixelsToColumnUnits(15), 572);
  EXPECT_EQ(PixelsToColumnUnits(25), 952);
  EXPECT_EQ(PixelsToColumnUnits(10), 381);
  EXPECT_EQ(PixelsToColumnUnits(96), 3658);
}

// The compound file around streams of chosen lengths, read back by olefile.
TEST(XlsCompoundFile, StreamsOfEverySizeOpen) {
  const int64_t sizes[] = {100,       4096,          512 * 9,        126 * 512,
                           127 * 512, 128 * 512 - 7, 13843 * 512 + 1};
  for (int64_t size : sizes) {
    TTempFolder dir;
    std::string data(static_cast<size_t>(size), '\0');
    for (size_t i = 0; i < data.size(); ++i)
      data[i] = static_cast<char>(i * 7 + i / 511);
    TMemoryStream source;
    source.WriteBuffer(data.data(), size);
    {
      TFileStream out((dir / "c.xls").string(), fmCreate);
      WriteCompoundFile(out, source);
    }
    std::string expect = data;
    if (expect.size() < 4096)
      expect.resize(4096, '\0');
    WriteFile(dir / "expect.bin", expect);
    auto [out, rc] =
        RunCommand("/usr/bin/python3 -c \"import olefile,sys; o=olefile.OleFileIO(sys.argv[1], "
                   "raise_defects=olefile.DEFECT_INCORRECT); d=o.openstream('Workbook').read(); "
                   "print(o.get_size('Workbook'), d==open(sys.argv[2],'rb').read())\" '" +
                   (dir / "c.xls").string() + "' '" + (dir / "expect.bin").string() + "'");
    EXPECT_EQ(rc, 0) << size << out;
    EXPECT_EQ(out, std::to_string(expect.size()) + " True\n") << size;
    int64_t sectors = (static_cast<int64_t>(expect.size()) + 511) / 512;
    EXPECT_EQ(static_cast<int64_t>(fs::file_size(dir / "c.xls")) % 512, 0);
    EXPECT_GT(static_cast<int64_t>(fs::file_size(dir / "c.xls")), (sectors + 2) * 512);
  }
}

TEST(XlsCompoundFile, LongRecordsContinue) {
  TMemoryStream s;
  std::string data(8224 * 2 + 5, 'x');
  WriteRecord(s, 0x00E5, data.data(), data.size());
  WriteRecord(s, 0x000A, nullptr, 0);
  std::string bytes(static_cast<size_t>(s.Size()), '\0');
  s.SetPosition(0);
  s.ReadBuffer(bytes.data(), s.Size());
  ASSERT_EQ(bytes.size(), data.size() + 16);
  EXPECT_EQ(bytes.substr(0, 4), Bytes({0xE5, 0, 0x20, 0x20}));
  EXPECT_EQ(bytes.substr(8228, 4), Bytes({0x3C, 0, 0x20, 0x20}));
  EXPECT_EQ(bytes.substr(16456, 4), Bytes({0x3C, 0, 5, 0}));
  EXPECT_EQ(bytes.substr(bytes.size() - 4), Bytes({0x0A, 0, 0, 0}));
}

TEST(XlsPalette, CustomColoursAndOverflow) {
  TRLXLSPalette palette;
  EXPECT_EQ(palette.ColorIndex(0x000000) + 8, 8);
  EXPECT_FALSE(palette.Modified);
  EXPECT_EQ(palette.ColorIndex(0x123456) + 8, 24);
  EXPECT_EQ(palette.ColorIndex(0x123457) + 8, 25);
  EXPECT_TRUE(palette.Modified);
  for (uint32_t c = 0x010101; c < 0x010101 + 60; ++c)
    palette.ColorIndex(c * 3);
  // Full: a new colour takes the nearest one.
  int near = palette.ColorIndex(0x123458);
  EXPECT_EQ(palette.Colors[near], 0x123457u);
}

// Pages of hand-placed texts.
struct TPages {
  TComponent owner{nullptr};
  TRLGraphicStorage *storage = new TRLGraphicStorage(&owner);
  TRLGraphicSurface *page = nullptr;
  TPages() {
    storage->SetPaperWidth(210);
    storage->SetPaperHeight(297);
  }
  void NewPage() {
    page = new TRLGraphicSurface();
    page->Width = 794;
    page->Height = 1123;
    storage->Add(page);
  }
  TRLTextObject *Text(const std::string &text, TRLMetaRect r,
                      uint8_t alignment = RLMetaFile::MetaTextAlignmentLeft,
                      bool autoSize = false) {
    auto *t = new TRLTextObject(page);
    t->BoundsRect = r;
    t->Origin = {r.Left, r.Top};
    t->Text = text;
    t->Alignment = alignment;
    t->TextFlags = autoSize ? RLMetaFile::MetaTextFlagAutoSize : 0;
    t->Font.SetName("Arial");
    t->Font.PixelsPerInch = 96;
    t->Font.Height = -13;
    t->Font.Size = 10;
    return t;
  }
};

TEST(XlsFilter, SettingsAndTheirDefaults) {
  TRLXLSFilter filter(nullptr);
  EXPECT_EQ(filter.DefaultExt, ".xls");
  EXPECT_EQ(filter.GetDisplayName(), RLConsts::ActiveLocaleStrings.TextSpreadsheet);
  EXPECT_EQ(filter.Options, 0u);
  EXPECT_TRUE(filter.ShowProgress);
  EXPECT_EQ(filter.PageSetup()->PaperSize, 9);
  EXPECT_EQ(filter.Workbook().UserName, "Vellix Report Tool");
  TRLXLSPageSetup other;
  other.Zoom = 50;
  other.LeftMargin = 1;
  filter.SetPageSetup(&other);
  EXPECT_EQ(filter.PageSetup()->Zoom, 50);
  EXPECT_EQ(filter.PageSetup()->LeftMargin, 1);
}

// Every sheet of a workbook as LibreOffice headless shows it, converted to
// CSV in UTF-8 in one run with a profile of its own, by sheet name.
std::map<std::string, std::string> OfficeCsv(const fs::path &file,
                                             const std::vector<std::string> &names) {
  TTempFolder profile("vlx-office"), out("vlx-csv");
  // Token 12 (-1) writes each sheet to a file of its own, FILE-SHEET.csv.
  auto [log, rc] = RunCommand("soffice --headless --norestore -env:UserInstallation=file://" +
                              profile.Path().string() +
                              " --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,"
                              "false,true,true,false,false,-1' --outdir '" +
                              out.Path().string() + "' '" + file.string() + "'");
  EXPECT_EQ(rc, 0) << log;
  std::map<std::string, std::string> sheets;
  for (const std::string &name : names) {
    fs::path csv = out / (file.stem().string() + "-" + name + ".csv");
    EXPECT_TRUE(fs::exists(csv)) << name << "\n" << log;
    sheets[name] = ReadFile(csv);
  }
  EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(out.Path()), {})),
            names.size())
      << log;
  return sheets;
}

// The golden workbook: one sheet with a text, a number, a date and a merged
// range, byte for byte, and what every reader finds in it.
TEST(XlsFilter, TinyWorkbookOpensInEveryReader) {
  TTempFolder dir;
  TPages pages;
  pages.NewPage();
  pages.Text("Name", {10, 10, 200, 30});
  pages.Text("1234.5", {300, 10, 400, 30}, RLMetaFile::MetaTextAlignmentRight);
  pages.Text("5/3/2026", {10, 40, 100, 60});
  pages.Text("a\xE7\xE3o N\xFAmero \x80", {10, 70, 400, 90});
  TRLXLSFilter filter(nullptr);
  filter.Options = XLSOption(foFindValueCells);
  filter.ShowProgress = false;
  filter.FileName = (dir / "tiny.xls").string();
  filter.FilterPages(pages.storage, 1, -1, "", 0);
  fs::path golden = fs::path(VLX_SOURCE_DIR) / "tests/fixtures/xls/tiny.xls";
  if (ReadFile(dir / "tiny.xls") != ReadFile(golden)) {
    fs::path actual = fs::path(VLX_BINARY_DIR) / "tiny.actual.xls";
    fs::copy_file(dir / "tiny.xls", actual, fs::copy_options::overwrite_existing);
    ADD_FAILURE() << "differs from " << golden << "; the output is in " << actual;
  }
  std::string out = CheckXls(dir / "tiny.xls");
  EXPECT_NE(out.find("\"size\": 4096"), std::string::npos) << out;
  EXPECT_NE(out.find("\"user\": \"Vellix Report Tool\""), std::string::npos) << out;
  EXPECT_NE(out.find("\"name\": \"Page1\""), std::string::npos) << out;
  EXPECT_NE(out.find("\"type\": \"text\", \"value\": \"Name\""), std::string::npos) << out;
  EXPECT_NE(out.find("\"type\": \"number\", \"value\": 1234.5"), std::string::npos) << out;
  EXPECT_NE(out.find("\"type\": \"date\", \"value\": [2026, 3, 5]"), std::string::npos) << out;
  EXPECT_NE(out.find("\"font\": \"Arial\", \"size\": 10"), std::string::npos) << out;
  std::map<std::string, std::string> sheets = OfficeCsv(dir / "tiny.xls", {"Page1"});
  const std::string &csv = sheets["Page1"];
  EXPECT_NE(csv.find("Name"), std::string::npos) << csv;
  EXPECT_NE(csv.find("1234.5"), std::string::npos) << csv;
  EXPECT_NE(csv.find("05/03/2026"), std::string::npos) << csv;
  EXPECT_NE(csv.find("a\xC3\xA7\xC3\xA3o N\xC3\xBAmero \xE2\x82\xAC"), std::string::npos) << csv;
}

TEST(XlsFilter, SheetsPerPageOrOneSheet) {
  for (bool oneSheet : {false, true}) {
    TTempFolder dir;
    TPages pages;
    for (int p = 1; p <= 3; ++p) {
      pages.NewPage();
      pages.Text("Line " + std::to_string(p), {10, 10, 200, 30});
      pages.Text("Row " + std::to_string(p), {10, 40, 200, 60});
    }
    TRLXLSFilter filter(nullptr);
    filter.Options = oneSheet ? XLSOption(foOneSheetOnly) : 0;
    filter.ShowProgress = false;
    filter.FileName = (dir / "s.xls").string();
    filter.FilterPages(pages.storage, 1, -1, "", 0);
    std::string out = CheckXls(dir / "s.xls");
    if (oneSheet) {
      EXPECT_EQ(out.find("Page2"), std::string::npos) << out;
      EXPECT_NE(out.find("\"row\": 5, \"col\": 0, \"type\": \"text\", \"value\": \"Row 3\""),
                std::string::npos)
          << out;
    } else {
      EXPECT_NE(out.find("\"name\": \"Page3\""), std::string::npos) << out;
      EXPECT_NE(out.find("\"row\": 1, \"col\": 0, \"type\": \"text\", \"value\": \"Row 3\""),
                std::string::npos)
          << out;
    }
  }
}

// A writer whose drawing fails on one page once the page is laid out, as a
// failure of the platform (memory, fonts) would make it.
class TFailingXLSFilter : public TRLXLSFilter {
public:
  using TRLXLSFilter::TRLXLSFilter;
  int FailAt = 0, Drawn = 0;
  void InternalDrawPage(TRLGraphicSurface *page) override {
    TRLXLSFilter::InternalDrawPage(page);
    if (++Drawn == FailAt)
      throw EOutOfMemory("no memory for page " + std::to_string(Drawn));
  }
};

// A workbook of three sheets, each converted by LibreOffice: texts, numbers
// and dates of every sheet as the report shows them, accents and the euro
// sign intact.
TEST(XlsFilter, EverySheetThroughLibreOffice) {
  TTempFolder dir;
  TPages pages;
  for (int p = 1; p <= 3; ++p) {
    std::string n = std::to_string(p);
    pages.NewPage();
    pages.Text("Relat\xF3rio de a\xE7\xE3o " + n, {10, 10, 400, 30});
    pages.Text("N\xFAmero", {10, 40, 100, 60});
    pages.Text("(1,234.5" + n + ")", {300, 40, 400, 60}, RLMetaFile::MetaTextAlignmentRight);
    pages.Text(n + "/3/26", {10, 70, 100, 90});
    pages.Text("\x80 " + n + "0,00", {300, 70, 400, 90}, RLMetaFile::MetaTextAlignmentRight);
  }
  TRLXLSFilter filter(nullptr);
  filter.Options = XLSOption(foFindValueCells);
  filter.ShowProgress = false;
  filter.FileName = (dir / "multi.xls").string();
  YearOverride = 2026;
  filter.FilterPages(pages.storage, 1, -1, "", 0);
  YearOverride = 0;
  std::map<std::string, std::string> sheets =
      OfficeCsv(dir / "multi.xls", {"Page1", "Page2", "Page3"});
  for (int p = 1; p <= 3; ++p) {
    std::string n = std::to_string(p), csv = sheets["Page" + n];
    EXPECT_EQ(csv, "Relat\xC3\xB3rio de a\xC3\xA7\xC3\xA3o " + n +
                       ",,\n"
                       "N\xC3\xBAmero,,-1234.5" +
                       n +
                       "\n"
                       "0" +
                       n + "/03/2026,,\"\xE2\x82\xAC " + n + "0,00\"\n")
        << n;
  }
}

TEST(XlsFilter, FailedRunsLeaveNoFile) {
  struct Case {
    const char *Name;
    int FailAt; // the page that raises while drawing, 0 for none
    bool MissingFolder;
  };
  const Case cases[] = {
      {"folder that does not exist", 0, true},
      {"first of three pages raising", 1, false},
      {"second of three pages raising", 2, false},
      {"last of three pages raising", 3, false},
  };
  for (const Case &c : cases) {
    TTempFolder dir;
    std::string saved = RLUtils::TempDir;
    RLUtils::TempDir = dir.Make("tmp").string();
    fs::path file = c.MissingFolder ? dir / "missing" / "out.xls" : dir / "out.xls";
    {
      // The page storage keeps its own temporary file while it lives.
      TPages pages;
      for (int p = 1; p <= 3; ++p) {
        pages.NewPage();
        pages.Text("lost " + std::to_string(p), {10, 10, 200, 30});
      }
      TFailingXLSFilter filter(nullptr);
      filter.FailAt = c.FailAt;
      filter.ShowProgress = false;
      filter.FileName = file.string();
      try {
        filter.FilterPages(pages.storage, 1, -1, "", 0);
        ADD_FAILURE() << c.Name << ": no error";
      } catch (const EOutOfMemory &e) {
        EXPECT_EQ(e.Message, "no memory for page " + std::to_string(c.FailAt)) << c.Name;
      } catch (const Exception &) {
        EXPECT_TRUE(c.MissingFolder) << c.Name;
      }
      EXPECT_FALSE(fs::exists(file)) << c.Name;
      EXPECT_FALSE(fs::exists(dir / "missing")) << c.Name;
    }
    for (auto &e : fs::directory_iterator(dir / "tmp"))
      ADD_FAILURE() << c.Name << ": " << e.path();
    RLUtils::TempDir = saved;
  }
  // A run made while the caller handles an earlier error of its own succeeds.
  TTempFolder dir;
  TPages pages;
  pages.NewPage();
  pages.Text("kept", {10, 10, 200, 30});
  try {
    throw EInvalidOperation("the caller's own");
  } catch (const EInvalidOperation &) {
    TRLXLSFilter filter(nullptr);
    filter.ShowProgress = false;
    filter.FileName = (dir / "kept.xls").string();
    filter.FilterPages(pages.storage, 1, -1, "", 0);
  }
  EXPECT_TRUE(fs::exists(dir / "kept.xls"));
}

TEST(XlsFilter, RowsBeyondTheSheetRaise) {
  TTempFolder dir;
  TRLXLSWorkbook book;
  TRLXLSWorksheet *sheet = book.AddSheet();
  AddText(*sheet, {0, 65536, 0, 65536}, "far");
  EXPECT_THROW(book.SaveToFile((dir / "far.xls").string()), EInvalidOperation);
  EXPECT_FALSE(fs::exists(dir / "far.xls"));
}

// What a python snippet prints about the workbook in sys.argv[1] (xlrd as xlrd).
std::string Xlrd(const fs::path &file, const std::string &code) {
  auto [out, rc] =
      RunCommand("/usr/bin/python3 -c \"import sys, xlrd; b = xlrd.open_workbook(sys.argv[1], "
                 "formatting_info=True); " +
                 code + "\" '" + file.string() + "'");
  EXPECT_EQ(rc, 0) << out;
  return out;
}

// Texts one after another that differ in one property of their font each
// keep their own fonts, also where a page lists its face names differently.
TEST(XlsFilter, EveryTextKeepsItsFont) {
  TTempFolder dir;
  TPages pages;
  pages.NewPage();
  int top = -20;
  auto row = [&](const char *value) {
    top += 30;
    return pages.Text(value, {10, top, 200, top + 20});
  };
  // Each changed font between two plain ones.
  row("plain");
  row("bold")->Font.Style = RLMetaFile::MetaFontStyleBold;
  row("plain");
  row("courier")->Font.SetName("Courier New");
  row("plain");
  row("twelve")->Font.Size = 12;
  row("plain");
  row("inch")->Font.PixelsPerInch = 48;
  row("plain");
  row("red")->Font.Color = {255, 0, 0};
  row("plain");
  row("greek")->Font.Charset = 161;
  row("plain");
  row("fixed")->Font.Pitch = RLMetaFile::MetaFontPitchFixed;
  // The second face name of each page, a different one.
  row("courier")->Font.SetName("Courier New");
  pages.NewPage();
  top = -20;
  row("times")->Font.SetName("Times New Roman");
  TRLXLSFilter filter(nullptr);
  filter.ShowProgress = false;
  filter.FileName = (dir / "f.xls").string();
  filter.FilterPages(pages.storage, 1, -1, "", 0);
  std::string out = Xlrd(
      dir / "f.xls",
      "[print(s.cell(r, c).value, f.name, f.height // 20, f.weight, b.colour_map[f.colour_index], "
      "f.character_set, f.family) for s in b.sheets() for r in range(s.nrows) "
      "for c in range(s.ncols) if s.cell(r, c).ctype == 1 "
      "for f in [b.font_list[b.xf_list[s.cell(r, c).xf_index].font_index]]]");
  std::string plain = "plain Arial 10 100 (0, 0, 0) 0 0\n";
  EXPECT_EQ(out, plain + "bold Arial 10 1000 (0, 0, 0) 0 0\n" + plain +
                     "courier Courier New 10 100 (0, 0, 0) 0 0\n" + plain +
                     "twelve Arial 12 100 (0, 0, 0) 0 0\n" + plain +
                     "inch Arial 5 100 (0, 0, 0) 0 0\n" + plain +
                     "red Arial 10 100 (255, 0, 0) 0 0\n" + plain +
                     "greek Arial 10 100 (0, 0, 0) 161 0\n" + plain +
                     "fixed Arial 10 100 (0, 0, 0) 0 1\n"
                     "courier Courier New 10 100 (0, 0, 0) 0 0\n"
                     "times Times New Roman 10 100 (0, 0, 0) 0 0\n");
}

// Pages read back from the page file one after another, each naming another
// face first: a face index means the name its own page gives it.
TEST(XlsFilter, FontsOfPagesReadBackFollowEachPagesFaceNames) {
  TTempFolder dir;
  TComponent owner(nullptr);
  auto *storage = new TRLGraphicStorage(&owner);
  const char *faces[] = {"Arial", "Courier New"};
  // Eight pages: the first three have left the cache when the writer starts.
  for (int i = 0; i < 8; ++i) {
    auto *page = new TRLGraphicSurface();
    page->Width = 794;
    page->Height = 1123;
    auto *t = new TRLTextObject(page);
    t->BoundsRect = {10, 10, 200, 30};
    t->Text = "page " + std::to_string(i + 1);
    t->Font.SetName(faces[i % 2]);
    t->Font.PixelsPerInch = 96;
    t->Font.Size = 10;
    storage->Add(page);
  }
  TRLXLSFilter filter(nullptr);
  filter.ShowProgress = false;
  filter.FileName = (dir / "p.xls").string();
  filter.FilterPages(storage, 1, -1, "", 0);
  EXPECT_EQ(Xlrd(dir / "p.xls",
                 "print(' '.join(b.font_list[b.xf_list[s.cell(0, 0).xf_index].font_index].name"
                 ".split()[0] for s in b.sheets()))"),
            "Arial Courier Arial Courier Arial Courier Arial Courier\n");
}

TEST(XlsLayout, TabColumnsAndCellAreas) {
  TRLXLSTabs tabs;
  for (int p : {900, 0, 381, 300})
    AddTab(tabs, p, 0, "", 0);
  AddTab(tabs, 300, 5, "again", 1);
  ASSERT_EQ(tabs.size(), 4u);
  EXPECT_EQ(tabs[1].Count, 2);
  EXPECT_EQ(tabs[1].Kind, 0);
  TRLXLSTabColumns cols = BuildTabColumns(tabs, 381);
  ASSERT_EQ(cols.size(), 2u);
  EXPECT_EQ(cols[0].EndPos, 381);
  EXPECT_EQ(cols[1].Size, 519);
  EXPECT_EQ(BuildTabColumns(tabs, 0).size(), 3u);

  TRLXLSTabs edges;
  for (int p : {0, 840, 1000, 1160, 2000})
    AddTab(edges, p, 0, "", 0);
  TRLXLSTabColumns spans = BuildTabColumns(edges, 0);
  struct Case {
    TRLXLSBox Box;
    uint8_t Alignment;
    bool AutoSize;
    int FirstCol, LastCol, FirstRow, LastRow;
  };
  const Case cases[] = {
      // A narrow text never ends before it starts.
      {{840, 0, 900, 900}, RLMetaFile::MetaTextAlignmentLeft, false, 1, 1, 0, 0},
      {{840, 0, 1160, 1000}, RLMetaFile::MetaTextAlignmentLeft, false, 1, 2, 0, 1},
      // Equal distances take the earlier span.
      {{920, 920, 1600, 1580}, RLMetaFile::MetaTextAlignmentLeft, false, 1, 3, 1, 2},
      {{1000, 0, 1900, 0}, RLMetaFile::MetaTextAlignmentLeft, true, 2, 2, 0, 0},
      {{0, 0, 1150, 0}, RLMetaFile::MetaTextAlignmentRight, true, 2, 2, 0, 0},
      {{10, 0, 1990, 0}, RLMetaFile::MetaTextAlignmentCenter, true, 0, 3, 0, 0},
  };
  for (const Case &c : cases) {
    TRLXLSCellArea a = FindCellArea(c.Box, c.Alignment, c.AutoSize, spans, spans);
    EXPECT_EQ(a.FirstCol, c.FirstCol) << c.Box.Left;
    EXPECT_EQ(a.LastCol, c.LastCol) << c.Box.Left;
    EXPECT_EQ(a.FirstRow, c.FirstRow) << c.Box.Left;
    EXPECT_EQ(a.LastRow, c.LastRow) << c.Box.Left;
  }
  // Without spans, column and row 0.
  TRLXLSCellArea none = FindCellArea({5, 5, 9, 9}, 1, false, {}, {});
  EXPECT_EQ(none.FirstCol + none.LastCol + none.FirstRow + none.LastRow, 0);

  TRLXLSCellArea first{2, 0, 5, 0}, second{3, 0, 4, 0};
  SetHalf(first, second);
  EXPECT_EQ(first.FirstCol, 2);
  EXPECT_EQ(first.LastCol, 2);
  EXPECT_EQ(second.FirstCol, 3);
  EXPECT_EQ(second.LastCol, 5);
  TRLXLSCellArea one{4, 0, 4, 0}, same{4, 0, 4, 0};
  EXPECT_THROW(SetHalf(one, same), EInvalidOperation);
}

// Each page on a sheet of its own is laid out as if it came alone, whatever
// the pages before it held: the same boxes find other cells among other spans.
TEST(XlsLayout, EachPageOnItsOwnSheetAsIfItCameAlone) {
  TPages pages;
  pages.NewPage();
  pages.Text("a", {10, 10, 100, 30});
  pages.Text("b", {300, 10, 400, 30});
  pages.Text("c", {300, 40, 400, 60}, RLMetaFile::MetaTextAlignmentRight);
  pages.NewPage();
  pages.Text("x", {5, 70, 50, 90});
  pages.Text("y", {150, 10, 250, 30});
  pages.Text("b", {300, 10, 400, 30});
  pages.Text("c", {300, 40, 400, 60}, RLMetaFile::MetaTextAlignmentRight);
  auto areas = [](const TRLXLSWorksheet &sheet) {
    std::vector<std::array<int, 4>> out;
    for (auto &r : sheet.Ranges)
      out.push_back(
          {r->CellArea.FirstCol, r->CellArea.LastCol, r->CellArea.FirstRow, r->CellArea.LastRow});
    return out;
  };
  TRLXLSFilter together(nullptr);
  together.BeginDoc();
  together.DrawPage(pages.storage->Pages(0));
  together.DrawPage(pages.storage->Pages(1));
  ASSERT_EQ(together.Workbook().SheetCount(), 2);
  for (int p = 0; p < 2; ++p) {
    TRLXLSFilter alone(nullptr);
    alone.BeginDoc();
    alone.DrawPage(pages.storage->Pages(p));
    EXPECT_EQ(areas(*together.Workbook().Sheets[p]), areas(*alone.Workbook().Sheets[0])) << p;
  }
  // b starts on the third column of the first page and the fifth of the second.
  EXPECT_EQ(together.Workbook().Sheets[0]->Ranges[1]->CellArea.FirstCol, 2);
  EXPECT_EQ(together.Workbook().Sheets[1]->Ranges[1]->Value, "b");
  EXPECT_EQ(together.Workbook().Sheets[1]->Ranges[1]->CellArea.FirstCol, 4);
}

TEST(XlsLayout, OverlappingTextsJoinOrSplit) {
  TTempFolder dir;
  TPages pages;
  pages.NewPage();
  // Two single-column texts on one cell join as they came from the page.
  pages.Text("10", {10, 10, 30, 30}, RLMetaFile::MetaTextAlignmentLeft, true);
  pages.Text("20", {12, 10, 40, 30}, RLMetaFile::MetaTextAlignmentLeft, true);
  // A page number alone in its row still lands on a cell.
  pages.Text("7", {500, 60, 505, 80}, RLMetaFile::MetaTextAlignmentLeft, true);
  // Left-aligned texts overlapping: the one further left ends before the other.
  pages.Text("wide left", {10, 100, 600, 120});
  pages.Text("later", {300, 100, 700, 120});
  // A page holding only a short page number: no column span at all.
  pages.NewPage();
  pages.Text("2", {700, 1050, 706, 1066}, RLMetaFile::MetaTextAlignmentLeft, true);
  // Texts of a later page join as they came from it, on its own sheet or
  // after the earlier pages' texts on one sheet.
  pages.NewPage();
  pages.Text("plain", {10, 10, 200, 30});
  pages.Text("30", {10, 50, 30, 70}, RLMetaFile::MetaTextAlignmentLeft, true);
  pages.Text("40", {12, 50, 40, 70}, RLMetaFile::MetaTextAlignmentLeft, true);
  pages.Text("50", {14, 50, 45, 70}, RLMetaFile::MetaTextAlignmentLeft, true);
  TRLXLSFilter oneSheet(nullptr);
  oneSheet.Options = XLSOption(foFindValueCells) | XLSOption(foOneSheetOnly);
  oneSheet.ShowProgress = false;
  oneSheet.FileName = (dir / "one.xls").string();
  oneSheet.FilterPages(pages.storage, 1, -1, "", 0);
  std::string all = Xlrd(dir / "one.xls", "s = b.sheet_by_index(0); "
                                          "print(sorted(str(s.cell(r, c).value) for r in "
                                          "range(s.nrows) for c in range(s.ncols) "
                                          "if s.cell(r, c).ctype in (1, 2)))");
  EXPECT_EQ(all, "['10 20', '2.0', '30 40 50', '7.0', 'later', 'plain', 'wide left']\n");
  TRLXLSFilter filter(nullptr);
  filter.Options = XLSOption(foFindValueCells);
  filter.ShowProgress = false;
  filter.FileName = (dir / "o.xls").string();
  filter.FilterPages(pages.storage, 1, -1, "", 0);
  EXPECT_EQ(Xlrd(dir / "o.xls", "s = b.sheet_by_index(2); print(sorted(str(s.cell(r, c).value) "
                                "for r in range(s.nrows) for c in range(s.ncols) "
                                "if s.cell(r, c).ctype in (1, 2)))"),
            "['30 40 50', 'plain']\n");
  std::string out =
      Xlrd(dir / "o.xls", "s = b.sheet_by_index(0); "
                          "print([(r, c, s.cell(r, c).value, b.xf_list[s.cell(r, c).xf_index]"
                          ".alignment.hor_align) for r in range(s.nrows) for c in range(s.ncols) "
                          "if s.cell(r, c).ctype in (1, 2)])");
  EXPECT_NE(out.find("'10 20', 1)"), std::string::npos) << out;
  EXPECT_NE(out.find("7.0, 1)"), std::string::npos) << out;
  EXPECT_NE(out.find("'wide left', 1)"), std::string::npos) << out;
  EXPECT_NE(out.find("'later', 1)"), std::string::npos) << out;
  EXPECT_EQ(Xlrd(dir / "o.xls", "print(b.sheet_by_index(1).cell(0, 0).value)"), "2.0\n");
}

TEST(XlsWorkbook, LongStringsAndManyMergedAreas) {
  for (int areas : {1027, 1028}) {
    TTempFolder dir;
    TRLXLSWorkbook book;
    TRLXLSWorksheet *sheet = book.AddSheet();
    for (int i = 0; i < areas; ++i)
      AddText(*sheet, {0, i, 1, i}, "cell " + std::to_string(i));
    // Longer than a record, so it continues over three.
    std::string longText;
    for (int i = 0; i < 9000; ++i)
      longText += static_cast<char>('a' + i % 26);
    AddText(*sheet, {3, 0, 3, 0}, longText);
    book.SaveToFile((dir / "m.xls").string());
    std::string out = Xlrd(dir / "m.xls", "s = b.sheet_by_index(0); print(len(s.merged_cells), "
                                          "s.cell(1026, 0).value, len(s.cell(0, 3).value), "
                                          "s.cell(0, 3).value[8000:8010])");
    EXPECT_EQ(out, std::to_string(areas) + " cell 1026 9000 " + longText.substr(8000, 10) + "\n");
  }
}

TEST(XlsFilter, APageThatRaisesLeavesNoFile) {
  TTempFolder dir;
  TPages pages;
  pages.NewPage();
  pages.Text("kept", {10, 10, 200, 30});
  TRLXLSFilter filter(nullptr);
  filter.ShowProgress = false;
  filter.FileName = (dir / "out.xls").string();
  filter.BeginDoc();
  filter.DrawPage(pages.page);
  // A page whose text row lies beyond what a sheet holds fails the save.
  filter.Options = XLSOption(foOneSheetOnly);
  EXPECT_THROW(
      {
        filter.DrawPage(nullptr);
        filter.Workbook().Sheets.front()->Ranges.front()->CellArea.LastRow = 70000;
        filter.Workbook().Sheets.front()->UsedLastRow = 70000;
        filter.EndDoc();
      },
      EInvalidOperation);
  EXPECT_FALSE(fs::exists(dir / "out.xls"));
}

// The shared strings cross record boundaries, and the string index points
// into the CONTINUE records at the strings' counts.
TEST(XlsWorkbook, SharedStringsSplitAndIndexed) {
  TRLXLSWorkbook book;
  TRLXLSWorksheet *sheet = book.AddSheet();
  const int count = 3000;
  for (int i = 0; i < count; ++i) {
    char text[16];
    std::snprintf(text, sizeof text, "s%013d", i);
    AddText(*sheet, {0, i, 0, i}, text);
  }
  std::string b = WorkbookBytes(book);
  auto u16 = [&](size_t at) { return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8; };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  size_t at = 0, sst = 0, ext = 0;
  std::vector<size_t> parts;
  while (at < b.size()) {
    unsigned id = u16(at), size = u16(at + 2);
    EXPECT_LE(size, 8224u);
    if (id == 0x00FC)
      sst = at, parts.push_back(at);
    else if (id == 0x003C && sst && !ext)
      parts.push_back(at);
    else if (id == 0x00FF)
      ext = at;
    at += 4 + size;
    if (id == 0x000A)
      break;
  }
  ASSERT_TRUE(sst && ext);
  ASSERT_GE(parts.size(), 2u);
  EXPECT_EQ(u32(sst + 4), unsigned(count));
  // 31 bytes a string: 265 fit after the 8 bytes of counts, then 1 byte of
  // room remains, so the next string starts a CONTINUE record whole.
  EXPECT_EQ(u16(sst + 2), 8u + 265 * 31);
  EXPECT_EQ(u16(parts[1] + 4), 14u);
  EXPECT_EQ(uint8_t(b[parts[1] + 6]), 1);
  // Later parts split strings; the rest of a string starts with the flag byte.
  EXPECT_EQ(u16(parts[1] + 2), 8224u);
  EXPECT_EQ(uint8_t(b[parts[2] + 4]), 1);
  EXPECT_EQ(u16(ext + 4), 8u);
  unsigned buckets = (u16(ext + 2) - 2) / 8;
  EXPECT_EQ(buckets, unsigned((count + 7) / 8));
  for (unsigned k = 0; k < buckets; ++k) {
    size_t pos = u32(ext + 6 + 8 * k), offset = u16(ext + 10 + 8 * k);
    ASSERT_LT(pos + 4, b.size());
    EXPECT_EQ(u16(pos), 14u) << k;
    EXPECT_EQ(uint8_t(b[pos + 2]), 1) << k;
    EXPECT_EQ(b[pos + 3], 's') << k;
    bool inPart = false;
    for (size_t part : parts)
      inPart = inPart || part + offset == pos;
    EXPECT_TRUE(inPart) << k;
  }
}

// Row blocks: the DBCELL record finds its rows and cells again, an empty row
// among them included, and the INDEX record finds the DBCELL.
TEST(XlsWorkbook, RowBlocksAndTheirIndex) {
  TRLXLSWorkbook book;
  TRLXLSWorksheet *sheet = book.AddSheet();
  for (int row : {0, 2})
    AddText(*sheet, {0, row, row == 0 ? 2 : 0, row}, "r");
  std::string b = WorkbookBytes(book);
  auto u16 = [&](size_t at) { return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8; };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  std::vector<size_t> rows;
  size_t index = 0, dbcell = 0, labels = 0, mulblank = 0;
  for (size_t at = 0; at < b.size(); at += 4 + u16(at + 2)) {
    unsigned id = u16(at);
    if (id == 0x020B)
      index = at;
    else if (id == 0x0208)
      rows.push_back(at);
    else if (id == 0x00D7)
      dbcell = at;
    else if (id == 0x00FD)
      ++labels;
    else if (id == 0x00BE)
      ++mulblank;
  }
  ASSERT_EQ(rows.size(), 3u);
  ASSERT_TRUE(index && dbcell);
  EXPECT_EQ(labels, 2u);
  EXPECT_EQ(mulblank, 1u);
  EXPECT_EQ(u16(index + 2), 20u);
  EXPECT_EQ(u32(index + 8), 0u);
  EXPECT_EQ(u32(index + 12), 3u);
  EXPECT_EQ(u32(index + 20), dbcell);
  EXPECT_EQ(u32(dbcell + 4), dbcell - rows[0]);
  EXPECT_EQ(u16(dbcell + 8), 40u);
  // Row 0: a LABELSST of 14 bytes and a MULBLANK of 14; row 1 holds none.
  EXPECT_EQ(u16(dbcell + 10), 28u);
  EXPECT_EQ(u16(dbcell + 12), 0u);
  EXPECT_EQ(u16(rows[1] + 8), 0u);
  EXPECT_EQ(u16(rows[0] + 8), 3u);
  EXPECT_EQ(u16(rows[1] + 10), 255u);
}

// Borders and fill of a range reach its XF: line styles, colours through the
// palette (custom ones claiming positions left, right, top, bottom), the
// diagonal of the up border and the fill pattern; xlrd reads them back.
TEST(XlsWorkbook, BordersAndFillPatternInTheXF) {
  TTempFolder dir;
  TRLXLSWorkbook book;
  TRLXLSWorksheet *sheet = book.AddSheet();
  TRLXLSRange &range = AddText(*sheet, {1, 1, 1, 1}, "boxed");
  range.Borders[bdLeft] = {0x302010, 1, 1};
  range.Borders[bdRight] = {0x0000FF, 2, 2};
  range.Borders[bdTop] = {0x563412, 5, 1};
  range.Borders[bdBottom] = {0x00FF00, 13, 1};
  range.Borders[bdDiagonalUp] = {0xFF0000, 3, 1};
  range.Borders[bdDiagonalDown] = {0x00FFFF, 4, 1};
  range.FillPattern = 3;
  AddText(*sheet, {0, 0, 0, 0}, "plain");
  std::string b = WorkbookBytes(book);
  auto u16 = [&](size_t at) { return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8; };
  std::vector<std::string> xfs;
  for (size_t at = 0; at < b.size() && u16(at) != 0x000A; at += 4 + u16(at + 2))
    if (u16(at) == 0x00E0)
      xfs.push_back(b.substr(at + 4, u16(at + 2)));
  ASSERT_EQ(xfs.size(), 18u);
  // Left 1, right 2, top 5, bottom 13; left colour 24, right 10 (red), both
  // diagonals; top 25, bottom 11 (green), diagonal 12 (blue) of style 3, fill 3.
  EXPECT_EQ(xfs[16].substr(10), Bytes({0x21, 0xD5, 0x18, 0xC5, 0x99, 0x05, 0x63, 0x0C, 0, 0}));
  EXPECT_EQ(xfs[17].substr(10), std::string(10, '\0'));
  book.SaveToFile((dir / "b.xls").string());
  std::string out =
      Xlrd(dir / "b.xls",
           "s = b.sheet_by_index(0); x = b.xf_list[s.cell_xf_index(1, 1)]; d = x.border; "
           "print(d.left_line_style, d.right_line_style, d.top_line_style, d.bottom_line_style, "
           "d.diag_line_style, d.diag_up, d.diag_down, x.background.fill_pattern); "
           "print([b.colour_map[i] for i in (d.left_colour_index, d.right_colour_index, "
           "d.top_colour_index, d.bottom_colour_index, d.diag_colour_index)]); "
           "p = b.xf_list[s.cell_xf_index(0, 0)]; print(p.border.left_line_style, "
           "p.border.diag_up, p.background.fill_pattern)");
  EXPECT_EQ(out, "1 2 5 13 3 1 1 3\n"
                 "[(16, 32, 48), (255, 0, 0), (18, 52, 86), (0, 255, 0), (0, 0, 255)]\n"
                 "0 0 0\n");
}

// Writes, seeks and reads through the gathering stream leave the bytes a
// plain stream gets from the same steps, wherever they fall against the
// gathered bytes and whatever was written out before.
TEST(XlsWorkbook, GatheringStreamActsAsItsTarget) {
  TMemoryStream plain, target;
  {
    TRLXLSBufferedStream gathered(target);
    uint32_t seed = 12345;
    auto next = [&](uint32_t n) {
      seed = seed * 1103515245 + 12345;
      return (seed >> 8) % n;
    };
    for (int step = 0; step < 3000; ++step) {
      uint32_t what = next(10);
      int64_t size = plain.Size();
      if (what < 6) {
        // Mostly small writes, now and then one of up to 300 kB.
        size_t n = next(20) == 0 ? next(300000) + 1 : next(40) + 1;
        std::string data(n, '\0');
        for (char &c : data)
          c = static_cast<char>(next(256));
        plain.WriteBuffer(data.data(), static_cast<int64_t>(n));
        gathered.WriteBuffer(data.data(), static_cast<int64_t>(n));
      } else if (what < 9) {
        int64_t to =
            next(4) == 0 ? size : static_cast<int64_t>(next(static_cast<uint32_t>(size + 1)));
        if (next(2) && size > 0)
          to = std::max<int64_t>(0, size - static_cast<int64_t>(next(64)));
        plain.SetPosition(to);
        EXPECT_EQ(gathered.Seek(to, soBeginning), to);
      } else if (size > 0) {
        int64_t at = next(static_cast<uint32_t>(size));
        int64_t n = std::min<int64_t>(size - at, next(32) + 1);
        std::string a(static_cast<size_t>(n), '\0'), b(static_cast<size_t>(n), '\0');
        plain.SetPosition(at);
        plain.ReadBuffer(a.data(), n);
        gathered.SetPosition(at);
        gathered.ReadBuffer(b.data(), n);
        ASSERT_EQ(a, b) << step;
      }
      ASSERT_EQ(gathered.Position(), plain.Position()) << step;
    }
    EXPECT_EQ(gathered.Size(), plain.Size());
    gathered.Flush();
  }
  EXPECT_GT(plain.Size(), 4 << 20);
  EXPECT_TRUE(plain.AsString() == target.AsString());
}

// The positions written back into BOUNDSHEET and INDEX records point at
// their sheets' BOF and DBCELL records, also where the stream had passed
// its first megabyte before they were known.
TEST(XlsWorkbook, BackPatchedPositionsInLargeStreams) {
  TRLXLSWorkbook book;
  TRLXLSWorksheet *large = book.AddSheet();
  for (int i = 0; i < 50000; ++i)
    AddText(*large, {0, i, 0, i}, "cell " + std::to_string(100000 + i));
  AddText(*book.AddSheet(), {0, 0, 0, 0}, "small");
  std::string b = WorkbookBytes(book);
  ASSERT_GT(b.size(), 2u << 20);
  auto u16 = [&](size_t at) { return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8; };
  auto u32 = [&](size_t at) { return u16(at) | uint32_t(u16(at + 2)) << 16; };
  std::vector<uint32_t> bofs, dbcells;
  size_t sst = 0;
  for (size_t at = 0; at + 4 <= b.size(); at += 4 + u16(at + 2)) {
    if (u16(at) == 0x0085)
      bofs.push_back(u32(at + 4));
    if (u16(at) == 0x00FC)
      sst = at;
    if (u16(at) == 0x020B)
      for (size_t i = 0; i < (u16(at + 2) - 16u) / 4; ++i)
        dbcells.push_back(u32(at + 20 + 4 * i));
  }
  ASSERT_EQ(bofs.size(), 2u);
  EXPECT_GT(bofs[0], 1u << 20);
  EXPECT_GT(bofs[0], sst);
  for (uint32_t bof : bofs)
    EXPECT_EQ(u16(bof), 0x0809) << bof;
  // Each sheet's INDEX, written again over the first with the positions.
  ASSERT_EQ(dbcells.size(), (50000 + 31) / 32 + 1u);
  for (uint32_t db : dbcells) {
    ASSERT_EQ(u16(db), 0x00D7) << db;
    EXPECT_EQ(u16(db - u32(db + 4)), 0x0208) << db;
  }
}

// Ranges that differ from the plain ones around them in one cell setting
// each get an XF of their own; the plain ones share one.
TEST(XlsWorkbook, EachCellSettingGivesItsOwnXF) {
  TRLXLSWorkbook book;
  TRLXLSWorksheet *sheet = book.AddSheet();
  const std::vector<std::function<void(TRLXLSRange &)>> changes = {
      [](TRLXLSRange &r) { r.HorzAlignment = 3; },
      [](TRLXLSRange &r) { r.VertAlignment = 0; },
      [](TRLXLSRange &r) { r.WrapText = true; },
      [](TRLXLSRange &r) { r.Rotation = 90; },
      [](TRLXLSRange &r) { r.CellArea.LastCol = 1; },
      [](TRLXLSRange &r) { r.FillPattern = 2; },
      [](TRLXLSRange &r) {
        r.Borders[bdTop] = {0, 1, 1};
      },
      [](TRLXLSRange &r) {
        r.Borders[bdTop] = {0x0000FF, 1, 1};
      },
      [](TRLXLSRange &r) {
        auto font = std::make_shared<TRLXLSFont>();
        font->Size = 12;
        r.Font = font;
      },
      [](TRLXLSRange &r) { r.Format = "0.00"; },
  };
  int row = 0;
  for (auto &change : changes) {
    AddText(*sheet, {0, row, 0, row}, "plain"), ++row;
    change(AddText(*sheet, {0, row, 0, row}, "changed")), ++row;
  }
  AddText(*sheet, {0, row, 0, row}, "plain"), ++row;
  std::string b = WorkbookBytes(book);
  auto u16 = [&](size_t at) { return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8; };
  std::vector<std::string> xfs;
  std::map<int, int> xfOfRow;
  for (size_t at = 0; at < b.size(); at += 4 + u16(at + 2)) {
    if (u16(at) == 0x00E0)
      xfs.push_back(b.substr(at + 4, u16(at + 2)));
    if (u16(at) == 0x00FD)
      xfOfRow[u16(at + 4)] = u16(at + 8);
  }
  ASSERT_EQ(xfOfRow.size(), static_cast<size_t>(row));
  std::set<int> changed;
  for (int r = 0; r < row; ++r)
    if (r % 2 == 0)
      EXPECT_EQ(xfOfRow[r], xfOfRow[0]) << r;
    else
      changed.insert(xfOfRow[r]);
  EXPECT_EQ(changed.size(), changes.size());
  EXPECT_EQ(changed.count(xfOfRow[0]), 0u);
  EXPECT_EQ(xfs.size(), 15 + 1 + 1 + changes.size());
}

// New sheets are named after the sheet count, skipping every title a sheet
// bears now, compared without regard to case, also after a sheet was renamed.
TEST(XlsWorkbook, NewSheetNamesAvoidEveryTitle) {
  struct Case {
    std::vector<std::string> Titles; // the sheets before, renamed to these
    const char *Next;
  };
  const Case cases[] = {
      {{"page1"}, "Page2"},           {{"page2"}, "Page3"},
      {{"Page1", "PAGE3"}, "Page4"},  {{"PAGE3", "page4", "Page5"}, "Page6"},
      {{"Totals", "Page2"}, "Page3"},
  };
  for (const Case &c : cases) {
    TRLXLSWorkbook book;
    for (const std::string &title : c.Titles)
      book.AddSheet()->SetTitle(title);
    EXPECT_EQ(book.AddSheet()->Title(), c.Next) << c.Titles.front();
  }
  // A sheet renamed away frees its name; the sheet count still moves on.
  TRLXLSWorkbook book;
  book.AddSheet()->SetTitle("Page4");
  book.AddSheet();
  EXPECT_EQ(book.AddSheet()->Title(), "Page3");
  book.Sheets[0]->SetTitle("Summary");
  EXPECT_EQ(book.AddSheet()->Title(), "Page4");
  book.Sheets[0]->SetTitle("  " + std::string(40, 'x'));
  EXPECT_EQ(book.Sheets[0]->Title(), std::string(29, 'x'));
}

// Run in a child started with a Portuguese locale: the sheets are named from
// that table, compared without case in code page 1252, and xlrd reads the
// names back.
CHILD_TEST(XlsFilter, PortugueseSheetNamesInChild) {
  TTempFolder dir;
  TPages pages;
  for (int p = 1; p <= 2; ++p) {
    pages.NewPage();
    pages.Text("p\xE1gina " + std::to_string(p), {10, 10, 200, 30});
  }
  TRLXLSFilter filter(nullptr);
  filter.ShowProgress = false;
  filter.FileName = (dir / "pt.xls").string();
  filter.FilterPages(pages.storage, 1, -1, "", 0);
  EXPECT_EQ(Xlrd(dir / "pt.xls", "print(ascii(b.sheet_names()))"),
            "['P\\xe1gina1', 'P\\xe1gina2']\n");
  TRLXLSWorkbook book;
  EXPECT_EQ(book.AddSheet()->Title(), "P\xE1gina1");
  book.AddSheet()->SetTitle("P\xC1GINA3");
  EXPECT_EQ(book.AddSheet()->Title(), "P\xE1gina4");
}

TEST(XlsFilter, PortugueseSheetNames) {
  std::vector<std::string> env = {"LANG=pt_BR.UTF-8"};
  for (const char *name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
    if (const char *value = std::getenv(name))
      env.push_back(std::string(name) + "=" + value);
  EXPECT_TRUE(RunTestInChild("XlsFilter.PortugueseSheetNamesInChild", env));
}

} // namespace
