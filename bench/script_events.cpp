// Whole-program benchmark of a script's event hook on the per-record path:
// ROWS rows of an SQLite table laid out by bench/table_report.txt, prepared
// once as it stands and once with its "Line k" cell a label whose caption a
// form scripter's BeforePrint hook on the detail band sets from the record,
// which gives the same pages. Each preparation runs in a process of its own,
// so that each has its own peak memory. Usage: script_events ROWS
// Prints: rows, pages, seconds without and with the hook, their ratio, and
// the peak resident kB of each.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchTable.h"
#include "engine/RLReport.h"
#include "pagemodel/RLUtils.h"
#include "platform/data/DataClasses.h"
#include "platform/script/Scripter.h"
#include "service/ReportScriptLibraries.h"

namespace {

using BenchTable::Seconds;

// A hook of the kind definitions carry: it reads the record into a label.
const char *const kScript = "var Seen: Integer;\n"
                            "procedure FillLine(Sender: TObject; var PrintIt: Boolean);\n"
                            "begin\n"
                            "  Seen := Seen + 1;\n"
                            "  NameCell.Caption := Lines.FieldByName('NAME').Value\n"
                            "end;\n"
                            "function SeenCount: Integer; begin Result := Seen end;\n"
                            "begin\n"
                            "  Detail.BeforePrint := FillLine\n"
                            "end.\n";

// The table report with its name cell turned from a data text into a label.
std::string LabelledText() {
  std::string text = BenchTable::TableReportText();
  auto replace = [&text](const std::string &from, const std::string &to) {
    size_t at = text.find(from);
    if (at == std::string::npos)
      throw Exception("bench/table_report.txt has no \"" + from + "\"");
    text.replace(at, from.size(), to);
  };
  replace("object NameCell: TRLDBText", "object NameCell: TRLLabel");
  replace("        DataField = 'NAME'\n        DataSource = LinesSource\n", "");
  return text;
}

struct TResult {
  double Seconds = 0;
  int Pages = 0;
  long PeakKb = 0;
};

// Prepares the report in a child process; the child sends its time and page
// count through a pipe, and its peak memory comes from its resource usage.
TResult PrepareInChild(const std::string &db, long rows, bool hooked) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0)
    throw Exception("pipe failed");
  pid_t pid = fork();
  if (pid < 0)
    throw Exception("fork failed");
  if (pid == 0) {
    close(pipeFds[0]);
    TResult r;
    try {
      TOwned<TComponent> root{new TComponent(nullptr)};
      BenchTable::LoadTableReport(root.get(), db,
                                  hooked ? LabelledText() : BenchTable::TableReportText());
      auto *report = static_cast<TRLReport *>(root->FindComponent("Report"));
      report->ShowProgress = false;
      TatPascalFormScripter *scripter = nullptr;
      if (hooked) {
        scripter = new TatPascalFormScripter(root.get());
        scripter->SetName("Script");
        scripter->SourceCode.SetText(kScript);
        scripter->EventSetMode = esAddEventOnBottom;
        scripter->RunMainBlock();
      }
      auto start = std::chrono::steady_clock::now();
      if (!report->Prepare())
        throw Exception(report->PrepareErrorText);
      r.Seconds = Seconds(start);
      r.Pages = report->Pages()->PageCount();
      std::vector<Variant> none;
      if (scripter && scripter->CallRoutine("SeenCount", none).AsInteger() < rows)
        throw Exception("the hook did not run for every record");
    } catch (const Exception &e) {
      std::fprintf(stderr, "script_events: %s\n", e.Message.c_str());
      _exit(1);
    }
    bool sent = write(pipeFds[1], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
    _exit(sent ? 0 : 1);
  }
  close(pipeFds[1]);
  TResult r;
  bool got = read(pipeFds[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
  close(pipeFds[0]);
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      !got)
    throw Exception(hooked ? "the hooked preparation failed" : "the plain preparation failed");
  r.PeakKb = usage.ru_maxrss;
  return r;
}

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

    TResult plain = PrepareInChild(db, rows, false);
    TResult hooked = PrepareInChild(db, rows, true);
    if (hooked.Pages != plain.Pages)
      throw Exception("the hooked report gave " + std::to_string(hooked.Pages) + " pages, not " +
                      std::to_string(plain.Pages));
    std::printf("rows %ld pages %d plain %.3f s hooked %.3f s ratio %.3f peak %ld kB and %ld kB\n",
                rows, plain.Pages, plain.Seconds, hooked.Seconds,
                plain.Seconds > 0 ? hooked.Seconds / plain.Seconds : 0.0, plain.PeakKb,
                hooked.PeakKb);
  } catch (const Exception &e) {
    std::fprintf(stderr, "script_events: %s\n", e.Message.c_str());
    unlink(db.c_str());
    return 1;
  }
  unlink(db.c_str());
  return 0;
}
