// Barcodes as outside readers see them: a report prints one code per page,
// the PDF writer writes it with its default settings, pdftoppm renders every
// page, and zbarimg (or zxing-cpp, for what zbar does not know) must read
// exactly the text expected, at two module widths and in four placements.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/RLBarcode.h"
#include "tests/engine/PrepareTestTools.h"
#include "tests/writers/PdfTestTools.h"
#include "writers/RLPDFFilter.h"

namespace {

using namespace PdfTestTools;

// Takes barcodes through the whole output path and lets independent decoders judge the result. The
// cases are multiplied by module width and placement into a list of pages, and a dataset with one
// record per page drives the report. Before each band prints, a handler finds the page by the
// record's number and sets up the single barcode control. The finished pages are written to one
// PDF and rendered to images, which are then decoded one by one in the same order as the list.
// Record number, page number and list position must therefore stay in step.
struct ReaderCase {
  TRLBarcodeType Type;
  std::string Text;
  bool CheckSum;
  // The zbar symbology, or "zxing:" and the zxing-cpp format.
  std::string Reader;
  // What the reader prints, which may hold more or less than Text: check digits, a number system
  // digit or start and stop letters, but not a dropped odd digit.
  std::string Read;
};

// 425261 reads as 04252614, the number system 0 in front and the check digit 4 behind. Codabar
// returns its start and stop characters, A and B. Extended Code 39 comes back as its raw pairs, +A
// for a, because the reader does not join them. The interleaved code of seven digits loses the
// last one.
const ReaderCase ReaderCases[] = {
    {bcEAN8, "9638507", true, "ean8", "96385074"},
    {bcEAN8, "96385074", false, "ean8", "96385074"},
    {bcEAN13, "590123412345", true, "ean13", "5901234123457"},
    {bcEAN13, "5901234123457", false, "ean13", "5901234123457"},
    {bcUPC_A, "03600029145", true, "ean13 upca", "036000291452"},
    {bcUPC_A, "036000291452", false, "ean13 upca", "036000291452"},
    {bcUPC_E0, "425261", true, "upce", "04252614"},
    {bcUPC_E0, "6543217", false, "upce", "06543217"},
    {bcUPC_E0, "654321", true, "upce", "06543217"},
    {bcUPC_Supp2, "12", false, "ean2", "12"},
    {bcUPC_Supp5, "52495", false, "ean5", "52495"},
    {bcCode39, "CODE 39-1", false, "code39", "CODE 39-1"},
    {bcCode39, "CODE39", true, "code39", "CODE39W"},
    {bcCode39Extended, "abc", false, "code39", "+A+B+C"},
    {bcCode93, "CODE 93", false, "code93", "CODE 93"},
    {bcCode93Extended, "Code93!", false, "code93", "Code93!"},
    {bcCode128A, "ABC-12", false, "code128", "ABC-12"},
    {bcCode128B, "Hello, World", false, "code128", "Hello, World"},
    {bcCode128C, "123456", false, "code128", "123456"},
    {bcEAN128A, "ABC", false, "code128", "ABC"},
    {bcEAN128B, "Ab1", false, "code128", "Ab1"},
    {bcEAN128C, "12345", true, "code128", "123457"},
    {bcCodaBar, "40156", false, "codabar", "A40156B"},
    {bcCode2OF5Interleaved, "123456", false, "i25", "123456"},
    {bcCode2OF5Interleaved, "1234567", false, "i25", "123456"},
    {bcUPC_E1, "425261", true, "zxing:UPCE", "14252611"},
    {bcUPC_E1, "4252611", false, "zxing:UPCE", "14252611"},
};

// The values index placeNames in the test, so both must keep the same order.
enum Placement { LeftAligned, RightAligned, BottomToTop, TopToBottom };

struct Page {
  // Points into the constant table, which outlives the pages.
  const ReaderCase *Case;
  int Module;
  Placement Place;
};

const int PageWidth = 560, PageHeight = 420;

TEST(BarcodeReader, ReadersReadEveryCase) {
  // The 27 cases, at two modules and four placements, make 216 pages.
  std::vector<Page> pages;
  for (const ReaderCase &c : ReaderCases)
    for (int module : {1, 2})
      for (Placement p : {LeftAligned, RightAligned, BottomToTop, TopToBottom})
        pages.push_back({&c, module, p});

  TPrepareHost h(PageWidth, PageHeight);
  TDataSource *rows = h.Rows(static_cast<int>(pages.size()));
  TRLBand *band = NewBand(h.form.get(), h.report, btDetail, "Codes");
  // A band as high as the page leaves no room for a second, which gives one page to each record.
  band->SetHeight(PageHeight);
  h.report->SetDataSource(rows);
  auto *code = new TRLBarcode(h.form.get());
  code->SetName("Code");
  code->SetParent(band);
  // One control serves every page, so the handler first undoes what the page before may have left:
  // a turned code, AutoSize switched off and a wide box.
  band->BeforePrint.Set("", [&](TObject *, bool &) {
    // K counts from 1 and the list from 0.
    const Page &page = pages[rows->DataSet()->FindField("K")->AsInteger() - 1];
    // Turned back before the bounds are set, because a change of orientation swaps width and
    // height.
    code->SetOrientation(boLeftToRight);
    code->SetAutoSize(true);
    code->SetBounds(40, 40, code->Width(), 60);
    code->SetBarcodeType(page.Case->Type);
    code->SetCheckSum(page.Case->CheckSum);
    code->SetModule(page.Module);
    code->SetCaption(page.Case->Text);
    code->SetAlignment(page.Place == RightAligned ? taRightJustify : taLeftJustify);
    if (page.Place == RightAligned) {
      // AutoSize has to go first, or the width would follow the code and leave no spare room to
      // align in. The box is 480 wide, with 40 free on both sides.
      code->SetAutoSize(false);
      code->SetWidth(PageWidth - 80);
    } else if (page.Place != LeftAligned)
      code->SetOrientation(page.Place == BottomToTop ? boBottomToTop : boTopToBottom);
  });
  ASSERT_TRUE(h.report->Prepare()) << h.report->PrepareErrorText;
  // The loop below pairs page i + 1 with entry i, so a page too many or too few must stop the
  // test.
  ASSERT_EQ(h.report->Pages()->PageCount(), static_cast<int>(pages.size()));

  TTempFolder dir;
  TRLPDFFilter filter(nullptr);
  filter.ShowProgress = false;
  filter.FileName = (dir / "codes.pdf").string();
  filter.FilterPages(h.report->Pages(), 1, -1, "", 0);
  // 288 dpi is four pixels for each PDF point of 1/72 inch.
  CommandResult render = RunCommand("pdftoppm -r 288 -png " + Quote((dir / "codes.pdf").string()) +
                                    " " + Quote((dir / "page").string()));
  ASSERT_EQ(render.Status, 0) << render.Output;

  const char *placeNames[] = {"left", "right", "bottom to top", "top to bottom"};
  // pdftoppm pads page numbers to the width of the highest one: with 216 pages the first file is
  // page-001.png.
  int digits = static_cast<int>(std::to_string(pages.size()).size());
  for (size_t i = 0; i < pages.size(); ++i) {
    const Page &p = pages[i];
    std::string number = std::to_string(i + 1);
    number = std::string(digits - number.size(), '0') + number;
    fs::path png = dir / ("page-" + number + ".png");
    // pdftoppm scales a 29-row image to uneven rows of 2, 3, 4 and 7 pixels at
    // 288 dpi, which zbar's supplement decoders do not take at module 1 when
    // they read upwards; the image itself is exact, and reads at 300 dpi.
    bool supplement = p.Case->Type == bcUPC_Supp2 || p.Case->Type == bcUPC_Supp5;
    if (supplement && p.Module == 1 && p.Place == BottomToTop) {
      // The name goes without its extension, as pdftoppm adds .png itself. It is appended once the
      // command has run.
      png = dir / ("page300-" + number);
      CommandResult again =
          RunCommand("pdftoppm -r 300 -png -singlefile -f " + std::to_string(i + 1) + " -l " +
                     std::to_string(i + 1) + " " + Quote((dir / "codes.pdf").string()) + " " +
                     Quote(png.string()));
      ASSERT_EQ(again.Status, 0) << again.Output;
      png += ".png";
    }
    std::string command;
    // True only if the name starts with the prefix, because the search may match at position 0
    // alone.
    if (p.Case->Reader.rfind("zxing:", 0) == 0) {
      // Debian's zxing-cpp takes arrays: the page again, in grey, as a PGM.
      fs::path pgm = dir / ("page-" + number);
      CommandResult grey =
          RunCommand("pdftoppm -r 288 -gray -singlefile -f " + std::to_string(i + 1) + " -l " +
                     std::to_string(i + 1) + " " + Quote((dir / "codes.pdf").string()) + " " +
                     Quote(pgm.string()));
      ASSERT_EQ(grey.Status, 0) << grey.Output;
      // A binary PGM starts with its type, width, height and maximum value. Splitting at most four
      // times leaves the pixels in one piece, even where a byte looks like white space. The array
      // takes rows first, hence height before width.
      command = "/usr/bin/python3 -c 'import sys, numpy, zxingcpp\n"
                "d = open(sys.argv[1], \"rb\").read().split(maxsplit=4)\n"
                "a = numpy.frombuffer(d[4], numpy.uint8).reshape(int(d[2]), int(d[1]))\n"
                "r = zxingcpp.read_barcode(a, formats=zxingcpp.BarcodeFormat." +
                p.Case->Reader.substr(6) + ")\nprint(r.text if r else \"\")' " +
                Quote(pgm.string() + ".pgm");
    } else {
      // Every symbology is switched off before those named are switched on, so a code misread as
      // another kind cannot pass.
      command = "zbarimg --nodbus --raw -q -Sdisable";
      std::istringstream names(p.Case->Reader);
      for (std::string name; names >> name;)
        command += " -S" + name + ".enable";
      command += " " + Quote(png.string());
    }
    CommandResult r = RunCommand(command);
    // The line break is part of the comparison, so a second reading on the same page fails as
    // well. A mismatch does not end the loop, and the remaining pages are still read.
    EXPECT_EQ(r.Output, p.Case->Read + "\n")
        << RLBarcode::BarcodeTypeInfo[p.Case->Type].Name << " of " << p.Case->Text
        << (p.Case->CheckSum ? " with" : " without") << " CheckSum, module " << p.Module << ", "
        << placeNames[p.Place] << " (page " << i + 1 << ")";
  }
}

} // namespace
