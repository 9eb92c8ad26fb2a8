// Page storage benchmark: writes PAGES pages of 100 text objects each into a
// storage, reads them all back in order and saves a page file. Prints pages,
// seconds to write, to read and to save, and the peak resident memory in kB.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "pagemodel/RLMetaFile.h"
#include "pagemodel/RLUtils.h"
#include "platform/system/Process.h"

using namespace RLMetaFile;

namespace {

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Builds one page of 100 text rows; number counts from zero, so page 0 carries PageNo "1".
TRLGraphicSurface *NewPage(int number) {
  auto *page = new TRLGraphicSurface();
  page->Width = 794;
  page->Height = 1123;
  page->Macros().SetValues("PageNo", std::to_string(number + 1));
  for (int row = 0; row < 100; ++row) {
    NewGroupId();
    auto *text = new TRLTextObject(page);
    // Rows are 10 units high and touch: row 0 spans 40 to 50 and row 99 spans 1030 to 1040, inside
    // the page height of 1123.
    text->BoundsRect = MetaRect(40, 40 + row * 10, 400, 50 + row * 10);
    text->Origin = MetaPoint(42, 40 + row * 10);
    text->Text = "Row " + std::to_string(row) + " of page {PageNo}: customer, amount, date";
    // Neighbouring rows differ in font, so no two objects in a row share one.
    text->Font.SetName(row % 2 ? "Arial" : "Times New Roman");
    text->Font.Size = 10;
    // 10 points at 96 pixels per inch is 10 * 96 / 72 = 13.3, cut to 13; the minus sign marks
    // character height rather than cell height.
    text->Font.Height = -13;
    text->Font.PixelsPerInch = 96;
  }
  return page;
}

} // namespace

int main(int argc, char **argv) {
  // Text that is not a number gives 0 and so ends in the usage message.
  int pages = argc > 1 ? std::atoi(argv[1]) : 1000;
  if (pages <= 0) {
    std::fprintf(stderr, "usage: page_storage PAGES\n");
    return 2;
  }
  RLUtils::TempDir = RLUtils::QueryTempDir();
  auto *storage = new TRLGraphicStorage();
  // The write time includes building the pages, since NewPage runs inside the loop.
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < pages; ++i)
    storage->Add(NewPage(i));
  double writeSeconds = Since(start);

  start = std::chrono::steady_clock::now();
  long objects = 0;
  for (int i = 0; i < pages; ++i)
    objects += storage->Pages(i)->ObjectCount();
  double readSeconds = Since(start);
  // Widening pages to long before multiplying keeps large counts from overflowing int.
  if (objects != long(pages) * 100) {
    std::fprintf(stderr, "read back %ld objects, expected %ld\n", objects, long(pages) * 100);
    return 1;
  }

  // The process id keeps runs side by side from sharing a file.
  std::string fileName = GetTempDir() + "page_storage_" + std::to_string(getpid()) + ".rpf";
  start = std::chrono::steady_clock::now();
  storage->SaveToFile(fileName);
  double saveSeconds = Since(start);
  unlink(fileName.c_str());
  storage->Free();

  rusage usage{};
  // The peak covers the whole process life, so freeing the storage first does not lower it.
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%d %.3f %.3f %.3f %ld\n", pages, writeSeconds, readSeconds, saveSeconds,
              usage.ru_maxrss);
  return 0;
}
