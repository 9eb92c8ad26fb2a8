// Printing through the CUPS printer side against the private print server of
// tests/fixtures/services.d/cups.sh (VLX_CUPS_* variables): its queues and
// ports, the metrics the queue declares, and reports printed through the
// spool filter as jobs whose submitted PDFs are read back with poppler.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "pagemodel/RLConsts.h"
#include "pagemodel/RLMetaFile.h"
#include "pagemodel/RLPrinters.h"
#include "platform/print/CupsPrinter.h"
#include "tests/MemoryPrinter.h"
#include "tests/TestTools.h"
#include "writers/RLSpoolFilter.h"

namespace {

using namespace RLMetaFile;

std::string Env(const char *name) {
  const char *v = std::getenv(name);
  return v ? v : "";
}

void UseServer(const std::string &server) {
  setenv("CUPS_SERVER", server.c_str(), 1);
  cupsSetServer(nullptr); // read again from the environment
}

std::string Output(const std::string &command) {
  std::string out;
  if (FILE *p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
      out.append(buf, n);
    pclose(p);
  }
  return out;
}

// Skips without the server, except under CI, where a missing server fails.
#define VLX_REQUIRE_CUPS()                                                                         \
  do {                                                                                             \
    if (Env("VLX_CUPS_SERVER").empty()) {                                                          \
      if (Env("CI") == "true")                                                                     \
        FAIL() << "no print server: start tests/fixtures/services.d/cups.sh";                      \
      GTEST_SKIP() << "no print server: start tests/fixtures/services.d/cups.sh";                  \
    }                                                                                              \
  } while (0)

class CupsPrinting : public testing::Test {
protected:
  void SetUp() override {
    VLX_REQUIRE_CUPS();
    UseServer(Env("VLX_CUPS_SERVER"));
    Printers::SetPrinter(std::make_unique<TCupsPrinter>());
    RLPrinters::FreeRLPrinter();
  }
  void TearDown() override {
    RLSpoolFilter::FreeSpoolFilter();
    Printers::SetPrinter(std::make_unique<TNoPrinter>());
    RLPrinters::FreeRLPrinter();
    RLPrinters::RLPrinter().SetCopies(1);
  }
};

TEST(CupsPorts, UserAndPasswordLeaveTheUri) {
  struct Case {
    const char *uri, *shown;
  } const cases[] = {
      {"ipp://user:secret@printhost:631/printers/a", "ipp://printhost:631/printers/a"},
      {"smb://user@server/share", "smb://server/share"},
      {"file:///tmp/a@b.pdf", "file:///tmp/a@b.pdf"},
      {"socket://10.0.0.5:9100", "socket://10.0.0.5:9100"},
      {"lpd://u:p@host/queue?x=@", "lpd://host/queue?x=@"},
      {"", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(TCupsPrinter::WithoutLogin(c.uri), c.shown) << c.uri;
}

TEST_F(CupsPrinting, QueuesDefaultAndPorts) {
  TRLPrinterWrapper &printer = RLPrinters::RLPrinter();
  const std::string queue = Env("VLX_CUPS_QUEUE"), secret = Env("VLX_CUPS_SECRET_QUEUE");
  int index = printer.Printers().IndexOf(queue + "|?"),
      secretIndex = printer.Printers().IndexOf(secret + "|?");
  ASSERT_GE(index, 0);
  ASSERT_GE(secretIndex, 0);
  EXPECT_EQ(printer.PrinterIndex(), index); // the server's default
  const std::string uri = "file://" + Env("VLX_CUPS_OUTPUT") + "/" + queue + ".pdf";
  EXPECT_EQ(printer.PrinterPort(), uri);
  EXPECT_EQ(printer.PrinterDisplayName(index),
            queue + " " + RLConsts::ActiveLocaleStrings.TextAt + " " + uri);
  printer.SetPrinterIndex(secretIndex);
  std::string port = printer.PrinterPort();
  EXPECT_NE(port.find(Env("VLX_CUPS_SERVER")), std::string::npos) << port;
  EXPECT_EQ(port.find("vlxuser"), std::string::npos) << port;
  EXPECT_EQ(port.find("vlxsecret"), std::string::npos) << port;
}

TEST_F(CupsPrinting, MetricsOfTheQueue) {
  // The generic PDF printer at 300 dpi: A4 and Letter imageable areas leave
  // 18 points left and right, 36 at the top and bottom.
  struct Case {
    double width, height;
    bool landscape;
    TRLPrinterMetrics want;
  } const cases[] = {
      {210, 297, false, {300, 300, 2480, 3508, 75, 150, 75, 150, 2330, 3208}},
      {215.9, 279.4, false, {300, 300, 2550, 3300, 75, 150, 75, 150, 2400, 3000}},
      {210, 297, true, {300, 300, 3508, 2480, 150, 75, 150, 75, 3208, 2330}},
  };
  TRLPrinterWrapper &printer = RLPrinters::RLPrinter();
  // The queue at 600 dpi: A4 at that resolution, A3 would pass the bitmap
  // limit there (7016 x 9921 pixels) and is measured at 300.
  printer.SetPrinterName(Env("VLX_CUPS_REFUSING_QUEUE"));
  struct Large {
    double width, height;
    int dpi, sheetWidth, sheetHeight;
  } const large[] = {{210, 297, 600, 4961, 7016}, {297, 420, 300, 3508, 4961}};
  for (const Large &c : large) {
    printer.SetPaperSize(c.width, c.height, false, false);
    TRLPrinterMetrics m;
    printer.LoadMetrics(m);
    EXPECT_EQ(std::vector<int>({m.PPIX, m.PPIY, m.PhysicalWidth, m.PhysicalHeight}),
              std::vector<int>({c.dpi, c.dpi, c.sheetWidth, c.sheetHeight}))
        << c.width << " x " << c.height;
  }
  printer.SetPrinterName(Env("VLX_CUPS_QUEUE"));
  for (const Case &c : cases) {
    printer.SetPaperSize(c.width, c.height, c.landscape, false);
    TRLPrinterMetrics m;
    printer.LoadMetrics(m);
    const TRLPrinterMetrics &w = c.want;
    EXPECT_EQ(std::vector<int>({m.PPIX, m.PPIY, m.PhysicalWidth, m.PhysicalHeight, m.MarginLeft,
                                m.MarginTop, m.MarginRight, m.MarginBottom, m.ClientWidth,
                                m.ClientHeight}),
              std::vector<int>({w.PPIX, w.PPIY, w.PhysicalWidth, w.PhysicalHeight, w.MarginLeft,
                                w.MarginTop, w.MarginRight, w.MarginBottom, w.ClientWidth,
                                w.ClientHeight}))
        << c.width << " x " << c.height << (c.landscape ? " landscape" : "");
  }
}

struct TJobRecord {
  int Id;
  ipp_jstate_t State;
  std::string Title;
};

// The jobs of the queue after the given id, once count of them are completed
// (waiting a minute at most).
std::vector<TJobRecord> JobsAfter(const std::string &queue, int after, size_t count) {
  std::vector<TJobRecord> found;
  for (int i = 0; i < 600; ++i) {
    cups_job_t *jobs = nullptr;
    int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
    found.clear();
    size_t completed = 0;
    for (int j = 0; j < n; ++j)
      if (jobs[j].id > after) {
        found.push_back({jobs[j].id, jobs[j].state, jobs[j].title ? jobs[j].title : ""});
        completed += jobs[j].state == IPP_JSTATE_COMPLETED;
      }
    cupsFreeJobs(n, jobs);
    std::sort(found.begin(), found.end(), [](auto &x, auto &y) { return x.Id < y.Id; });
    if (completed >= count)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return found;
}

int LastJob(const std::string &queue) {
  cups_job_t *jobs = nullptr;
  int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
  int last = 0;
  for (int j = 0; j < n; ++j)
    last = std::max(last, jobs[j].id);
  cupsFreeJobs(n, jobs);
  return last;
}

int JobCopies(int id) {
  ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  std::string uri = "ipp://localhost/jobs/" + std::to_string(id);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
  ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  int copies = -1;
  if (ipp_attribute_t *a = ippFindAttribute(response, "copies", IPP_TAG_INTEGER))
    copies = ippGetInteger(a, 0);
  ippDelete(response);
  return copies;
}

// The RGB pixel of a PPM file that pdftoppm wrote.
struct TPpm {
  int Width = 0, Height = 0;
  std::string Bytes;
  explicit TPpm(const std::string &file) {
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int max = 0;
    in >> magic >> Width >> Height >> max;
    in.get();
    Bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  uint32_t At(int x, int y) const {
    size_t i = (size_t(y) * Width + x) * 3;
    return uint32_t(uint8_t(Bytes[i])) << 16 | uint32_t(uint8_t(Bytes[i + 1])) << 8 |
           uint8_t(Bytes[i + 2]);
  }
};

TEST_F(CupsPrinting, AStoragePrintsAsOneJobPerPaper) {
  const std::string queue = Env("VLX_CUPS_QUEUE"), spool = Env("VLX_CUPS_SPOOL");
  TComponent owner(nullptr);
  auto *storage = new TRLGraphicStorage(&owner);
  storage->SetOrientation(MetaOrientationPortrait);
  storage->SetPaperWidth(210);
  storage->SetPaperHeight(297);
  storage->SetTitle("Vendas do m\xEAs");
  TRLBitmap picture(2, 1);
  picture.ScanLine(0)[0] = 0x0000FF;
  picture.ScanLine(0)[1] = 0xFFFF00;
  for (uint8_t o : {MetaOrientationPortrait, MetaOrientationPortrait, MetaOrientationLandscape}) {
    auto *page = new TRLGraphicSurface();
    page->SetOrientation(o);
    page->SetPaperWidth(210);
    page->SetPaperHeight(297);
    page->Width = o == MetaOrientationPortrait ? 794 : 1123;
    page->Height = o == MetaOrientationPortrait ? 1123 : 794;
    storage->Add(page);
    page->Brush.Style = bsSolid;
    page->Brush.Color = clRed;
    page->FillRect({100, 100, 200, 150});
    page->Brush.Style = bsClear;
    page->Pen.Color = clBlack;
    page->Rectangle(300, 100, 400, 150);
    page->MoveTo(100, 300);
    page->LineTo(500, 300);
    page->Font.SetName("Liberation Sans");
    page->Font.SetSize(24);
    page->TextOut(100, 400, "Impresso");
    page->StretchDraw({100, 500, 300, 600}, &picture);
  }
  auto *untitled = new TRLGraphicStorage(&owner);
  untitled->SetOrientation(MetaOrientationPortrait);
  untitled->SetPaperWidth(210);
  untitled->SetPaperHeight(297);
  auto *blank = new TRLGraphicSurface();
  blank->SetOrientation(MetaOrientationPortrait);
  blank->SetPaperWidth(210);
  blank->SetPaperHeight(297);
  untitled->Add(blank);
  int last = LastJob(queue);
  RLSpoolFilter::RegisterSpoolFilter();
  RLPrinters::RLPrinter().SetCopies(2);
  RLSpoolFilter::SpoolFilter().UsePrinterCopies = false;
  RLFilters::FilterPages(storage, nullptr, 1, -1, "", 0);
  RLFilters::FilterPages(untitled, nullptr, 1, -1, "", 0);
  RLFilters::RegisterPrintFallback(nullptr);
  std::vector<TJobRecord> jobs = JobsAfter(queue, last, 3);
  ASSERT_EQ(jobs.size(), 3u);
  EXPECT_EQ(jobs[2].Title, "Sem t\xC3\xADtulo");

  // The same pages on a printer in memory of the queue's A4 metrics.
  auto memory = std::make_unique<TMemoryPrinter>();
  TMemoryPrinter &drawn = *memory;
  drawn.Installed = {{"Memory", {}}};
  drawn.Caps = {300, 300, 2480, 3508, 75, 150, 2330, 3208};
  drawn.TurnInLandscape = true;
  drawn.KeepPixels = true;
  Printers::SetPrinter(std::move(memory));
  RLPrinters::FreeRLPrinter();
  RLSpoolFilter::SpoolFilter().FilterPages(storage, 1, -1, "", 0);
  ASSERT_EQ(drawn.Documents.size(), 2u);
  TestTools::TTempFolder folder("vlx-cups");
  // Page 1 of the first job and the landscape page of the second.
  const int pages[] = {2, 1};
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(jobs[k].State, IPP_JSTATE_COMPLETED);
    EXPECT_EQ(jobs[k].Title, "Vendas do m\xC3\xAAs");
    EXPECT_EQ(JobCopies(jobs[k].Id), 2);
    char name[64];
    std::snprintf(name, sizeof name, "/d%05d-001", jobs[k].Id);
    std::string pdf = spool + name;
    std::string info = Output("pdfinfo '" + pdf + "'");
    std::smatch count;
    ASSERT_TRUE(std::regex_search(info, count, std::regex("Pages: +([0-9]+)"))) << info;
    EXPECT_EQ(count[1].str(), std::to_string(pages[k])) << pdf;
    EXPECT_NE(info.find("595.276 x 841.89 pts (A4)"), std::string::npos) << info;
    std::string out = (folder.Path() / ("p" + std::to_string(k))).string();
    Output("pdftoppm -r 300 -f 1 -l 1 -singlefile '" + pdf + "' '" + out + "'");
    TPpm ppm(out + ".ppm");
    ASSERT_GE(ppm.Width, 2480);
    ASSERT_GE(ppm.Height, 3508);
    // Every fifth pixel of the printable area as the memory printer drew it,
    // at its place on the sheet (landscape turned a quarter counter-clockwise).
    const TMemoryPrinter::TDocument &doc = drawn.Documents[k];
    int64_t compared = 0, differing = 0;
    for (int y = 0; y < doc.Height; y += 5)
      for (int x = 0; x < doc.Width; x += 5) {
        uint32_t want = drawn.Pixel(int(k), 0, x, y);
        uint32_t got = k == 0 ? ppm.At(x + 75, y + 150)
                              : ppm.At(y + 75, int(29700 / 2540.0 * 300 - (x + 150) - 0.5));
        ++compared;
        for (int shift : {0, 8, 16})
          if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 48) {
            ++differing;
            break;
          }
      }
    EXPECT_LT(differing * 1000, compared) << differing << " of " << compared << " differ";
    // A page pixel p is at round(p * 300 / 96) on the sheet; landscape page
    // pixels (x, y) lie at (y, sheet height - x) of the portrait sheet.
    auto sheet = [&](int x, int y) {
      int sx = int(std::lround(x * 300 / 96.0)), sy = int(std::lround(y * 300 / 96.0));
      return k == 0 ? ppm.At(sx, sy) : ppm.At(sy, 3508 - 1 - sx);
    };
    auto near = [](uint32_t got, uint32_t want) {
      for (int shift : {0, 8, 16})
        if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 8)
          return false;
      return true;
    };
    EXPECT_TRUE(near(sheet(150, 125), 0xFF0000)) << std::hex << sheet(150, 125);
    EXPECT_TRUE(near(sheet(150, 550), 0x0000FF)) << std::hex << sheet(150, 550);
    EXPECT_TRUE(near(sheet(250, 550), 0xFFFF00)) << std::hex << sheet(250, 550);
    EXPECT_TRUE(near(sheet(50, 50), 0xFFFFFF));
    bool ink = false;
    for (int x = 100; x < 200 && !ink; ++x)
      for (int y = 405; y < 430 && !ink; ++y)
        ink = sheet(x, y) < 0x808080;
    EXPECT_TRUE(ink) << "no text ink";
  }
  // The file device holds what cups-filters made of the last job.
  std::string device = Env("VLX_CUPS_OUTPUT") + "/" + queue + ".pdf";
  EXPECT_NE(Output("pdfinfo '" + device + "' 2>&1").find("Pages:"), std::string::npos) << device;
}

TEST_F(CupsPrinting, RefusalsAndAClosedServer) {
  const std::string queue = Env("VLX_CUPS_REFUSING_QUEUE");
  TComponent owner(nullptr);
  auto *storage = new TRLGraphicStorage(&owner);
  storage->SetPaperWidth(210);
  storage->SetPaperHeight(297);
  storage->Add(new TRLGraphicSurface());
  RLPrinters::RLPrinter().SetPrinterName(queue);
  ASSERT_EQ(RLPrinters::RLPrinter().PrinterName(), queue);
  try {
    RLSpoolFilter::SpoolFilter().FilterPages(storage, 1, -1, "", 0);
    ADD_FAILURE() << "a rejecting queue took the job";
  } catch (const EPrinter &e) {
    EXPECT_NE(e.Message.find(queue), std::string::npos) << e.Message;
  }

  // A server that is not there: no printer, the fixed metrics, no printing.
  UseServer("127.0.0.1:1");
  Printers::SetPrinter(std::make_unique<TCupsPrinter>());
  RLPrinters::FreeRLPrinter();
  TRLPrinterWrapper &printer = RLPrinters::RLPrinter();
  EXPECT_EQ(printer.Printers().Count(), 0);
  TRLPrinterMetrics m;
  printer.LoadMetrics(m);
  EXPECT_EQ(m.PPIX, 300);
  EXPECT_EQ(m.PhysicalWidth, 2550);
  EXPECT_EQ(m.ClientHeight, 3150);
  try {
    RLSpoolFilter::SpoolFilter().FilterPages(storage, 1, -1, "", 0);
    ADD_FAILURE() << "printed without a server";
  } catch (const EPrinter &e) {
    EXPECT_EQ(e.Message, "There is no default printer currently selected");
  }
  UseServer(Env("VLX_CUPS_SERVER"));
}

} // namespace
