// Whole-program benchmark of preparation and saving: ROWS rows of an SQLite
// table laid out by the definition beside this file (bench/table_report.txt),
// saved to OUT through the report's SaveToFile, so the extension chooses the
// writer. Usage: table_report [--db FILE] ROWS OUT [PICTURE]
// Prints: rows, pages, seconds to prepare, seconds to save, peak resident kB.
// Without --db the program makes its scratch table first and removes it at the
// end; with it, the table in FILE is read, made beforehand by
// table_report --make-table FILE ROWS, so that a timed run is the report's own
// work, as it is for a report server whose database is already there.
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/BenchTable.h"
#include "engine/RLReport.h"
#include "pagemodel/RLMetaFile.h"
#include "pagemodel/RLUtils.h"
#include "platform/data/DataClasses.h"
#include "platform/data/DbDriver.h"
#include "platform/data/ZConnection.h"
#include "platform/data/ZDataset.h"
#include "platform/streaming/ComponentReader.h"
#include "platform/streaming/FormData.h"
#include "platform/streaming/FormText.h"
#include "platform/system/Streams.h"
#include "writers/RLHTMLFilter.h"
#include "writers/RLPDFFilter.h"
#include "writers/RLRichFilter.h"
#include "writers/RLXLSFilter.h"

using BenchTable::Seconds;

namespace {

int Usage() {
  std::fprintf(stderr, "usage: table_report [--db FILE] ROWS OUT [PICTURE]\n"
                       "       table_report --make-table FILE ROWS\n");
  return 2;
}

} // namespace

int main(int argc, char **argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "--make-table") {
    try {
      BenchTable::CreateLines(args[1], std::atol(args[2].c_str()));
    } catch (const Exception &e) {
      std::fprintf(stderr, "table_report: %s\n", e.Message.c_str());
      return 1;
    }
    return 0;
  }
  std::string given;
  if (args.size() >= 2 && args[0] == "--db") {
    given = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.size() != 2 && args.size() != 3)
    return Usage();
  long rows = std::atol(args[0].c_str());
  std::string out = args[1];
  std::string picture = args.size() == 3 ? args[2] : "";
  // The temporary folder is asked for as the program's start-up asks for it,
  // so the page storage keeps its file there and not in the current folder.
  RLUtils::TempDir = RLUtils::QueryTempDir();
  // A scratch table of this run's own is removed when the run ends; a given one stays.
  std::string scratch =
      given.empty() ? RLUtils::TempDir + "vlx_table_report_" + std::to_string(getpid()) + ".db"
                    : "";
  std::string db = given.empty() ? scratch : given;
  try {
    if (given.empty()) {
      BenchTable::CreateLines(db, rows);
    } else {
      if (access(db.c_str(), F_OK) != 0)
        throw Exception(db + ": no such file (make it with --make-table)");
      BenchTable::LimitDatabaseCache();
      if (long held = BenchTable::CountLines(db); held != rows)
        throw Exception(db + " holds " + std::to_string(held) + " lines, not " +
                        std::to_string(rows));
    }
    DataClasses::RegisterClasses();
    RLReport::RegisterClasses();
    TOwned<TRLPDFFilter> pdf{new TRLPDFFilter(nullptr)};
    // The HTML writer as the web module sets it up.
    TOwned<TRLHTMLFilter> html{new TRLHTMLFilter(nullptr)};
    html->DocumentStyle = dsCSS2;
    TOwned<TRLRichFilter> rtf{new TRLRichFilter(nullptr)};
    // The spreadsheet writer as the web module sets it up.
    TOwned<TRLXLSFilter> xls{new TRLXLSFilter(nullptr)};
    xls->Options = XLSOption(foFindValueCells);

    // The definition stream, from its text form kept beside this benchmark.
    TOwned<TComponent> root{new TComponent(nullptr)};
    BenchTable::LoadTableReport(root.get(), db);
    auto *report = static_cast<TRLReport *>(root->FindComponent("Report"));
    if (!picture.empty()) {
      auto *image = static_cast<TRLImage *>(root->FindComponent("PictureCell"));
      image->Picture()->LoadFromFile(picture);
      image->SetStretch(true);
      image->SetVisible(true);
      static_cast<TRLCustomControl *>(root->FindComponent("RowCell"))->SetVisible(false);
      static_cast<TRLBand *>(root->FindComponent("Detail"))->SetHeight(56);
      // 53.3 x 40 points inside the cell's frame.
      image->SetBounds(267 + (133 - 71) / 2, 1, 71, 53);
    }

    auto start = std::chrono::steady_clock::now();
    if (!report->Prepare())
      throw Exception(report->PrepareErrorText);
    double prepare = Seconds(start);
    start = std::chrono::steady_clock::now();
    report->SaveToFile(out);
    double save = Seconds(start);
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("rows %ld pages %d prepare %.3f s save %.3f s peak %ld kB\n", rows,
                report->Pages()->PageCount(), prepare, save, usage.ru_maxrss);
  } catch (const Exception &e) {
    std::fprintf(stderr, "table_report: %s\n", e.Message.c_str());
    if (!scratch.empty())
      unlink(scratch.c_str());
    return 1;
  }
  if (!scratch.empty())
    unlink(scratch.c_str());
  return 0;
}
