// Whole-program benchmark of preparation and saving: ROWS rows of an SQLite
// table laid out by the definition beside this file (bench/table_report.txt),
// saved to OUT through the report's SaveToFile, so the extension chooses the
// writer. Usage: table_report ROWS OUT [PICTURE]
// Prints: rows, pages, seconds to prepare, seconds to save, peak resident kB.
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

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

#ifndef VLX_SOURCE_DIR
#define VLX_SOURCE_DIR "."
#endif

namespace {

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: table_report ROWS OUT [PICTURE]\n");
    return 2;
  }
  long rows = std::atol(argv[1]);
  std::string out = argv[2];
  std::string picture = argc == 4 ? argv[3] : "";
  // The temporary folder is asked for as the program's start-up asks for it,
  // so the page storage keeps its file there and not in the current folder.
  RLUtils::TempDir = RLUtils::QueryTempDir();
  std::string db = RLUtils::TempDir + "vlx_table_report_" + std::to_string(getpid()) + ".db";
  try {
    BenchTable::CreateLines(db, rows);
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
    std::string bytes = FormData::WriteResource(FormText::Parse(
        BenchTable::ReadFile(std::string(VLX_SOURCE_DIR) + "/bench/table_report.txt")));
    TOwned<TComponent> root{new TComponent(nullptr)};
    TBytesStream stream(bytes);
    ComponentReader::ReadComponentRes(stream, root.get());
    auto *conn = static_cast<TZConnection *>(root->FindComponent("Connection"));
    conn->Database = db;
    static_cast<TDataSet *>(root->FindComponent("Lines"))->Open();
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
    unlink(db.c_str());
    return 1;
  }
  unlink(db.c_str());
  return 0;
}
