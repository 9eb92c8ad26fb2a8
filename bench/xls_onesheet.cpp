// Writes PAGES hand-built pages of 40 rows of three texts through the
// spreadsheet writer on one sheet, and prints pages, texts, seconds and the
// peak resident memory in kB, so the cost per page can be compared across
// document lengths.
// Usage: xls_onesheet PAGES [OUT]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "pagemodel/RLMetaFile.h"
#include "writers/RLXLSFilter.h"

// Times one spreadsheet export from BeginDoc to EndDoc, building each page in memory just before
// it is drawn. A page lives for one turn of the loop, and NewPage is called before every DrawPage,
// the first included. The clock also covers building the texts, but not setting up the filter.
// Exit code 2 means a missing argument and 1 an Exception, whose message goes to stderr.
int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: xls_onesheet PAGES [OUT]\n");
    return 2;
  }
  // Text that is not a number gives 0, so the loop is skipped and only BeginDoc and EndDoc are
  // timed.
  int pages = std::atoi(argv[1]);
  // The process id keeps runs started side by side from writing to the same file.
  std::string out = argc > 2 ? argv[2] : "/tmp/xls_onesheet_" + std::to_string(getpid()) + ".xls";
  try {
    TRLXLSFilter filter(nullptr);
    filter.Options = XLSOption(foOneSheetOnly) | XLSOption(foFindValueCells);
    filter.ShowProgress = false;
    filter.FileName = out;
    auto start = std::chrono::steady_clock::now();
    filter.BeginDoc();
    long texts = 0;
    for (int p = 0; p < pages; ++p) {
      TRLGraphicSurface page;
      page.Width = 794;
      page.Height = 1123;
      for (int r = 0; r < 40; ++r) {
        int top = 96 + r * 20;
        // The columns adjoin: 96 + 267 = 363 and 363 + 133 = 496.
        const int lefts[3] = {96, 363, 496};
        const int widths[3] = {267, 133, 133};
        const uint8_t align[3] = {RLMetaFile::MetaTextAlignmentLeft,
                                  RLMetaFile::MetaTextAlignmentCenter,
                                  RLMetaFile::MetaTextAlignmentRight};
        // Numbering runs on across pages (page index 2 starts at 81), so no row repeats an earlier
        // row's texts.
        long k = static_cast<long>(p) * 40 + r + 1;
        const std::string text[3] = {"Line " + std::to_string(k), "Row " + std::to_string(k),
                                     std::to_string(k)};
        for (int c = 0; c < 3; ++c) {
          auto *t = new TRLTextObject(&page);
          t->BoundsRect = {lefts[c], top, lefts[c] + widths[c], top + 20};
          t->Origin = {lefts[c], top};
          t->Text = text[c];
          t->Alignment = align[c];
          t->TextFlags = 0;
          t->Font.SetName("Arial");
          t->Font.PixelsPerInch = 96;
          t->Font.Height = -13;
          t->Font.Size = 10;
          ++texts;
        }
      }
      filter.NewPage();
      filter.DrawPage(&page);
    }
    filter.EndDoc();
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("pages %d texts %ld seconds %.3f peak %ld kB\n", pages, texts, seconds,
                usage.ru_maxrss);
  } catch (const Exception &e) {
    std::fprintf(stderr, "xls_onesheet: %s\n", e.Message.c_str());
    return 1;
  }
  // Only the default output is removed; a file named on the command line is kept.
  if (argc <= 2)
    unlink(out.c_str());
  return 0;
}
