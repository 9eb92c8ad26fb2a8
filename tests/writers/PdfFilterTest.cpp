// The PDF writer as a filter: its stored settings, the golden one-page
// document, documents of several pages driven by the page driver, replacing
// an existing file, and runs that fail, which leave no file behind.
#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <sys/resource.h>

#include "pagemodel/RLConsts.h"
#include "pagemodel/RLMetaFile.h"
#include "tests/writers/PdfTestTools.h"
#include "writers/RLPDFFilter.h"

using namespace PdfTestTools;

namespace {

// Appends one page of 794 x 1123 pixels, with a single text object unless the text is empty, and
// returns it. The page is added in the state it has at the end of this function; a test that
// changes it later calls storage->Update on it, as the failing runs below do.
TRLGraphicSurface *AddPage(TRLGraphicStorage *storage, const std::string &text) {
  auto *page = new TRLGraphicSurface();
  page->Width = 794;
  page->Height = 1123;
  if (!text.empty()) {
    auto *t = new TRLTextObject(page);
    t->BoundsRect = {96, 96, 400, 116};
    t->Origin = {96, 96};
    t->Text = text;
    t->Font.SetName("Helvetica");
    t->Font.Size = 12;
  }
  storage->Add(page);
  return page;
}

// The document with its creation time masked.
std::string Masked(const std::string &pdf) {
  // Digits are replaced by as many zeros, so the masked document keeps its length and the byte
  // offsets in its cross-reference table stay right. A date in another form is left alone and the
  // text comes back unchanged.
  return std::regex_replace(pdf, std::regex("/CreationDate\\(D:[0-9]{14}\\)"),
                            "/CreationDate(D:00000000000000)");
}

TEST(PdfFilter, SettingsAndTheirDefaults) {
  TRLPDFFilter filter(nullptr);
  filter.SetName("PDFWriter");
  EXPECT_EQ(filter.DefaultExt, ".pdf");
  EXPECT_EQ(filter.GetDisplayName(), RLConsts::ActiveLocaleStrings.TextPDFDocument);
  EXPECT_TRUE(filter.DisplayNameStored());
  EXPECT_EQ(filter.ImageFormat, ifJPeg);
  EXPECT_EQ(filter.DocumentInfo()->Creator, TRLPDFFilter::DefaultDocumentInfo().Creator);
  EXPECT_NE(filter.DocumentInfo()->Creator.find("Vellix"), std::string::npos);
  EXPECT_NE(filter.DocumentInfo()->Producer.find("Vellix"), std::string::npos);
  EXPECT_TRUE(filter.DocumentInfo()->Title.empty());

  TRLPDFFilterDocumentInfo other;
  other.Title = "T";
  other.Author = "A";
  // Assigning replaces the fields and does not merge them: Creator held a default until here and
  // is empty afterwards, because other leaves it empty.
  filter.SetDocumentInfo(&other);
  EXPECT_EQ(filter.DocumentInfo()->Title, "T");
  EXPECT_EQ(filter.DocumentInfo()->Creator, "");
  // Null clears the settings, so the Author "A" is gone, yet DocumentInfo() still returns an
  // object that can be read.
  filter.SetDocumentInfo(nullptr);
  EXPECT_EQ(filter.DocumentInfo()->Author, "");

  const TClassInfo &info = TRLPDFFilter::StaticClass();
  for (const char *name : {"DocumentInfo", "FileName", "DisplayName", "ImageFormat"})
    EXPECT_NE(info.FindProperty(name), nullptr) << name;
  const TPropInfo *format = info.FindProperty("ImageFormat");
  ASSERT_NE(format, nullptr);
  // Setting the property by its ordinal reaches the field itself, which moves from ifJPeg to
  // ifBitmap.
  format->SetOrd(filter, ifBitmap);
  EXPECT_EQ(filter.ImageFormat, ifBitmap);
  // Names are looked up by ordinal, so this also pins the order of the enumeration: reordering its
  // values would change what a stored number means.
  EXPECT_EQ(format->EnumType->Name(2), "ifOriginal");
  const TClassInfo &docInfo = TRLPDFFilterDocumentInfo::StaticClass();
  for (const char *name : {"Title", "Subject", "Author", "KeyWords", "Creator", "Producer"})
    EXPECT_NE(docInfo.FindProperty(name), nullptr) << name;

  // The extension is matched without regard to case, ".PDF" against the default ".pdf", and the
  // answer is this very filter, although the test takes no step of its own to register it.
  EXPECT_EQ(RLFilters::SaveFilterByFileName("T123.PDF"), &filter);
}

// Compares the whole document byte for byte, so any change to what the writer puts out for a
// simple page shows up here and needs a new fixture.
TEST(PdfFilter, OnePageWithOneTextMatchesTheGoldenFile) {
  TTempFolder dir;
  TComponent owner(nullptr);
  TRLGraphicStorage *storage = A4Storage(&owner);
  AddPage(storage, "Hello, PDF");
  TRLPDFFilter filter(nullptr);
  filter.FileName = (dir / "golden.pdf").string();
  filter.FilterPages(storage, 1, -1, "", 0);
  std::string pdf = ReadFile(dir / "golden.pdf");
  // If masking changes nothing, the document has no creation date in the expected form, and the
  // comparison below would only report a vague difference.
  ASSERT_NE(Masked(pdf), pdf) << "no creation date";
  fs::path golden = fs::path(VLX_SOURCE_DIR) / "tests/fixtures/pdf/one_text.pdf";
  std::string expected = ReadFile(golden);
  // The fixture is compared as it is stored, so it has to hold the masked form; the file written
  // on a mismatch is already in that form.
  if (Masked(pdf) != expected) {
    fs::path actual = fs::path(VLX_BINARY_DIR) / "one_text.actual.pdf";
    std::ofstream(actual, std::ios::binary) << Masked(pdf);
    ADD_FAILURE() << "differs from " << golden << "; the masked output is in " << actual;
  }
  ExpectQpdfClean(dir / "golden.pdf");
  EXPECT_NE(PdfText(dir / "golden.pdf").find("Hello, PDF"), std::string::npos);
  EXPECT_NE(PdfFonts(dir / "golden.pdf").find("Helvetica"), std::string::npos);
}

TEST(PdfFilter, PagesReachTheDocumentInOrder) {
  TTempFolder dir;
  TComponent owner(nullptr);
  TRLGraphicStorage *storage = A4Storage(&owner);
  // Each page carries its own number, so a page that is lost, doubled or out of place fails the
  // check of the page with that number.
  for (int i = 1; i <= 7; ++i)
    AddPage(storage, "Page number " + std::to_string(i));
  TRLPDFFilter filter(nullptr);
  filter.FileName = (dir / "seven.pdf").string();
  // Parentheses delimit strings in PDF, so this title shows whether they survive the way into the
  // file and back out through pdfinfo. Setting one field in place also leaves the default creator
  // and producer standing, unlike SetDocumentInfo.
  filter.DocumentInfo()->Title = "Seven (7) pages";
  filter.FilterPages(storage, 1, -1, "", 0);
  fs::path file = dir / "seven.pdf";
  ExpectQpdfClean(file);
  for (int i = 1; i <= 7; ++i)
    EXPECT_NE(PdfText(file, i).find("Page number " + std::to_string(i)), std::string::npos) << i;
  CommandResult info = RunCommand("pdfinfo " + Quote(file.string()));
  EXPECT_NE(info.Output.find("Pages:           7"), std::string::npos) << info.Output;
  EXPECT_NE(info.Output.find("Seven (7) pages"), std::string::npos) << info.Output;
  EXPECT_NE(info.Output.find("Vellix Report Server"), std::string::npos) << info.Output;

  // The same filter writes a second document, of the odd pages only.
  filter.FileName = (dir / "odd.pdf").string();
  // The last argument 1 keeps the odd pages, 1, 3, 5 and 7, so the fourth page of this document is
  // page 7. It also shows that a filter can run again after a finished run.
  filter.FilterPages(storage, 1, -1, "", 1);
  ExpectQpdfClean(dir / "odd.pdf");
  EXPECT_NE(PdfText(dir / "odd.pdf", 4).find("Page number 7"), std::string::npos);
}

TEST(PdfFilter, AnEmptyStorageGivesADocumentWithoutPages) {
  TTempFolder dir;
  TComponent owner(nullptr);
  TRLGraphicStorage *storage = A4Storage(&owner);
  TRLPDFFilter filter(nullptr);
  filter.FileName = (dir / "empty.pdf").string();
  filter.FilterPages(storage, 1, -1, "", 0);
  std::string pdf = ReadFile(dir / "empty.pdf");
  // The page size is in points, 0.75 to a pixel: 794 gives 595.5 and 1123 gives 842.25.
  EXPECT_NE(pdf.find("/Count 0\r\n/MediaBox [ 0 0 595.5 842.25 ]\r\n/Kids [ ]"), std::string::npos);
  // /Size is one more than the highest object number, so the document ends at object 4 and no
  // number was spent on a page or a font.
  EXPECT_NE(pdf.find("/Size 5\r\n"), std::string::npos);
  ExpectQpdfClean(dir / "empty.pdf");
}

TEST(PdfFilter, AnExistingFileIsReplaced) {
  TTempFolder dir;
  fs::path file = dir / "old.pdf";
  // The old content is far longer than the new document, so a file that was overwritten without
  // being cut would still show a tail of it after the end marker.
  std::ofstream(file, std::ios::binary) << std::string(200000, 'x');
  TComponent owner(nullptr);
  TRLGraphicStorage *storage = A4Storage(&owner);
  AddPage(storage, "new");
  TRLPDFFilter filter(nullptr);
  filter.FileName = file.string();
  filter.FilterPages(storage, 1, -1, "", 0);
  std::string pdf = ReadFile(file);
  EXPECT_EQ(pdf.substr(0, 8), "%PDF-1.2");
  EXPECT_EQ(pdf.find('x' + std::string(20, 'x')), std::string::npos);
  EXPECT_EQ(pdf.substr(pdf.size() - 7), "%%EOF\r\n");
  ExpectQpdfClean(file);
}

TEST(PdfFilter, FailingRunsPassTheErrorOnAndLeaveNoFile) {
  struct Case {
    const char *Name;
    int BadPage; // the page whose picture is damaged, 0 for none
    bool UnwritableFolder;
  };
  const Case cases[] = {
      {"picture on the first page", 1, false},
      {"picture on the third of four pages", 3, false},
      {"file that cannot be created", 0, true},
  };
  for (const Case &c : cases) {
    TTempFolder dir;
    TComponent owner(nullptr);
    TRLGraphicStorage *storage = A4Storage(&owner);
    for (int i = 1; i <= 4; ++i) {
      TRLGraphicSurface *page = AddPage(storage, "page " + std::to_string(i));
      if (i == c.BadPage) {
        auto *image = new TRLImageObject(page);
        image->BoundsRect = {0, 0, 50, 50};
        // The length is given because the literal contains zero bytes, at the first of which a
        // plain C string would end; 2 + 1 + 3 + 7 makes the 13.
        image->Data = "BMP" + std::string("BM\x40\0\0\0damaged", 13);
        // The page was added to the storage before it got its picture, so the change has to be
        // handed over again.
        storage->Update(page);
      }
    }
    // The folder "missing" is never created, so opening the file fails even for root, whom
    // permission bits would not stop.
    fs::path file = c.UnwritableFolder ? dir / "missing" / "out.pdf" : dir / "out.pdf";
    TRLPDFFilter filter(nullptr);
    filter.FileName = file.string();
    EXPECT_THROW(filter.FilterPages(storage, 1, -1, "", 0), Exception) << c.Name;
    EXPECT_FALSE(fs::exists(file)) << c.Name;
    // Looking at the whole folder also catches a partial file left under another name.
    EXPECT_TRUE(fs::is_empty(dir.Path())) << c.Name;
  }
}

// A write error while the document is ended (here the file size limit of the
// process) fails the run and removes what was written.
TEST(PdfFilter, AWriteErrorAtTheEndLeavesNoFile) {
  TTempFolder dir;
  TComponent owner(nullptr);
  TRLGraphicStorage *storage = A4Storage(&owner);
  AddPage(storage, "lost");
  TRLPDFFilter filter(nullptr);
  filter.FileName = (dir / "big.pdf").string();
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  // Only the soft limit is lowered; the hard limit stays as it was, so the process may raise the
  // soft one again afterwards.
  small.rlim_cur = 300;
  // By default this signal ends the process when a write passes the limit. Ignored, it lets the
  // write fail with an error the writer can report, so it has to be set before the limit is.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  EXPECT_THROW(filter.FilterPages(storage, 1, -1, "", 0), EWriteError);
  // The limit holds for the whole process, so it is lifted before later tests write their files.
  // The check above is an EXPECT and not an ASSERT, so a failure there still reaches this line.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(fs::exists(dir / "big.pdf"));
}

} // namespace
