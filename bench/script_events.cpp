// Whole-program benchmark of a script's event hook on the per-record path:
// ROWS rows of an SQLite table laid out by bench/table_report.txt, prepared
// once plainly and once with a form scripter's BeforePrint hook on the detail
// band, which runs for every record. Usage: script_events ROWS
// Prints: rows, pages, seconds without and with the hook, their ratio, peak resident kB.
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
#include "pagemodel/RLUtils.h"
#include "platform/data/DataClasses.h"
#include "platform/data/DbDriver.h"
#include "platform/data/ZConnection.h"
#include "platform/script/Scripter.h"
#include "platform/streaming/ComponentReader.h"
#include "platform/streaming/FormData.h"
#include "platform/streaming/FormText.h"
#include "platform/system/Streams.h"
#include "service/ReportScriptLibraries.h"

#ifndef VLX_SOURCE_DIR
#define VLX_SOURCE_DIR "."
#endif

namespace {

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

double Prepare(TRLReport &report) {
  auto start = std::chrono::steady_clock::now();
  if (!report.Prepare())
    throw Exception(report.PrepareErrorText);
  return Seconds(start);
}

// A hook of the kind definitions carry: it reads the record and decides.
const char *const kScript = "var Seen: Integer;\n"
                            "procedure CountLine(Sender: TObject; var PrintIt: Boolean);\n"
                            "begin\n"
                            "  Seen := Seen + 1;\n"
                            "  PrintIt := Lines.FieldByName('K').Value > 0\n"
                            "end;\n"
                            "function SeenCount: Integer; begin Result := Seen end;\n"
                            "begin\n"
                            "  Detail.BeforePrint := CountLine\n"
                            "end.\n";

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: script_events ROWS\n");
    return 2;
  }
  long rows = std::atol(argv[1]);
  RLUtils::TempDir = RLUtils::QueryTempDir();
  std::string db = RLUtils::TempDir + "vlx_script_events_" + std::to_string(getpid()) + ".db";

  try {
    BenchTable::CreateLines(db, rows);
    DataClasses::RegisterClasses();
    RLReport::RegisterClasses();
    Scripting::RegisterClasses();
    ReportScriptLibraries::RegisterLibraries();

    std::string bytes = FormData::WriteResource(FormText::Parse(
        BenchTable::ReadFile(std::string(VLX_SOURCE_DIR) + "/bench/table_report.txt")));
    TOwned<TComponent> root{new TComponent(nullptr)};
    TBytesStream stream(bytes);
    ComponentReader::ReadComponentRes(stream, root.get());
    static_cast<TZConnection *>(root->FindComponent("Connection"))->Database = db;
    static_cast<TDataSet *>(root->FindComponent("Lines"))->Open();
    auto *report = static_cast<TRLReport *>(root->FindComponent("Report"));
    report->ShowProgress = false;

    double plain = Prepare(*report);
    int pages = report->Pages()->PageCount();

    auto *scripter = new TatPascalFormScripter(root.get());
    scripter->SetName("Script");
    scripter->SourceCode.SetText(kScript);
    scripter->EventSetMode = esAddEventOnBottom;
    scripter->RunMainBlock();
    double hooked = Prepare(*report);
    std::vector<Variant> none;
    if (scripter->CallRoutine("SeenCount", none).AsInteger() < rows)
      throw Exception("the hook did not run for every record");

    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("rows %ld pages %d plain %.3f s hooked %.3f s ratio %.3f peak %ld kB\n", rows,
                pages, plain, hooked, plain > 0 ? hooked / plain : 0.0, usage.ru_maxrss);
  } catch (const Exception &e) {
    std::fprintf(stderr, "script_events: %s\n", e.Message.c_str());
    unlink(db.c_str());
    return 1;
  }
  unlink(db.c_str());
  return 0;
}
