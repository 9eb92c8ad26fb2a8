// Printing a report: the paper, parity and copies set on the printer, the
// dialog's range clamped to the pages, the filter that receives them (the
// report's default filter, the selected one or the print fallback),
// preparing only when there are no pages, and what a failed, refused,
// cancelled or unconfirmed run prints.
#include <climits>
#include <functional>

#include "pagemodel/RLConsts.h"
#include "platform/print/Printers.h"
#include "platform/system/Streams.h"
#include "tests/engine/PrepareTestTools.h"

namespace {

// Logs "begin", the number of every page drawn, "new" and "end".
class TRecordingPrintFilter : public TRLCustomPrintFilter {
public:
  using TRLCustomPrintFilter::TRLCustomPrintFilter;

  // "begin" has no leading space, unlike the other entries, and the log is not cleared between
  // runs, so two runs join as "endbegin". The progress object is looked for here because the flag
  // must tell what existed while the run was under way.
  void InternalBeginDoc() override {
    Log += "begin";
    ShowedProgress = Progress() != nullptr;
  }
  void InternalEndDoc() override { Log += " end"; }
  void InternalNewPage() override { Log += " new"; }
  void InternalDrawPage(TRLGraphicSurface *page) override {
    // The page's own PageNo macro is logged, not its index, so a report that restarts its
    // numbering shows 1 again in the middle of a run.
    Log += " " + page->Macros().Values("PageNo");
  }

  std::string Log;
  bool ShowedProgress = false;
};

// A report whose print dialog a test plays.
class TDialogReport : public TRLReport {
public:
  using TRLReport::TRLReport;
  // Counts direct calls as well as those Print makes. An empty Dialog falls through to the
  // report's own dialog; a set one replaces it, and its false plays an unconfirmed dialog.
  bool ShowPrintDialog() override {
    ++DialogRuns;
    return Dialog ? Dialog(*this) : TRLReport::ShowPrintDialog();
  }
  std::function<bool(TDialogReport &)> Dialog;
  int DialogRuns = 0;
};

// The printer and the filter choice are the process's: every test leaves them
// as it found them.
class ReportPrint : public ::testing::Test {
protected:
  void TearDown() override {
    // TearDown runs before the fixture's members are destroyed, so the global pointer and the
    // fallback are dropped while the form and its filters still exist; otherwise the next test
    // could print to a filter that is gone.
    RLFilters::SelectedFilter = nullptr;
    RLFilters::RegisterPrintFallback(nullptr);
    RLPrinters::RLPrinter().PageParity = TRLPrinterWrapper::ParityAll;
    RLPrinters::RLPrinter().SetCopies(1);
  }

  // A report of Rows records in 30-pixel detail bands (Name + "Band"), ten to
  // a 300-pixel page.
  TDialogReport *Report(int rows, const std::string &name = "Printed") {
    // Twelve records give two pages (10 + 2), 45 give five (4 x 10 + 5); the expected logs rest on
    // these counts. The band's name derives from the report's, which lets a test find it again
    // through the form. The BeforePrint handler counts preparations for the whole fixture, so two
    // reports of one test add to the same Prepared.
    auto *report = new TDialogReport(h.form.get());
    report->SetName(name);
    report->ShowProgress = false;
    TPrepareHost::SetPageSize(*report, 200, 300);
    TDataSource *src = h.Rows(rows);
    report->SetDataSource(src);
    h.Band(report, btDetail, 30, name + "Band", src);
    report->BeforePrint.Set("", [this](TObject *, bool &) { ++Prepared; });
    return report;
  }
  TRecordingPrintFilter *Filter() { return new TRecordingPrintFilter(h.form.get()); }

  TPrepareHost h;
  int Prepared = 0;
};

// Dialog plays the user's input. Log, FromPage and ToPage are what must be found after the run,
// the range being read back from the report once clamped.
struct RangeCase {
  const char *Name;
  bool PrintDialog;
  std::function<bool(TDialogReport &)> Dialog; // none: the default dialog
  const char *Log;
  int FromPage, ToPage;
};

void PrintTo(const RangeCase &c, std::ostream *os) { *os << c.Name; }

const RangeCase RangeCases[] = {
    {"DefaultDialogPrintsEveryPage", true, nullptr, "begin 1 new 2 new 3 new 4 new 5 end", 1, 5},
    {"NoDialogPrintsEveryPage", false, nullptr, "begin 1 new 2 new 3 new 4 new 5 end", 1, 5},
    {"RangeInsideThePages", true,
     [](TDialogReport &r) {
       r.FromPage = 2;
       r.ToPage = 3;
       return true;
     },
     "begin 2 new 3 end", 2, 3},
    {"RangeClampedToThePages", true,
     [](TDialogReport &r) {
       // Both ends lie outside the five pages: -4 rises to 1 and 99 falls to 5.
       r.FromPage = -4;
       r.ToPage = 99;
       return true;
     },
     "begin 1 new 2 new 3 new 4 new 5 end", 1, 5},
    {"ReversedRangePrintsNoPage", true,
     [](TDialogReport &r) {
       // Both ends lie within 1 to 5, so clamping leaves them, and they are not swapped. The run
       // still opens and closes the document around no page.
       r.FromPage = 4;
       r.ToPage = 2;
       return true;
     },
     "begin end", 4, 2},
    {"OddPagesOnly", true,
     [](TDialogReport &) {
       // Parity 0 keeps pages 1, 3 and 5, and parity 1 keeps 2 and 4. The range itself stays 1 to
       // 5.
       RLPrinters::RLPrinter().PageParity = 0;
       return true;
     },
     "begin 1 new 3 new 5 end", 1, 5},
    {"EvenPagesOnly", true,
     [](TDialogReport &) {
       RLPrinters::RLPrinter().PageParity = 1;
       return true;
     },
     "begin 2 new 4 end", 1, 5},
    {"Selection", true,
     [](TDialogReport &r) {
       // The selection picks within the range and does not narrow it: pages 1, 4 and 5 print while
       // FromPage and ToPage stay 1 and 5.
       r.PageSelection = "1;4-5";
       return true;
     },
     "begin 1 new 4 new 5 end", 1, 5},
};

class ReportPrintRange : public ReportPrint, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(ReportPrintRange, PrintsThePagesOfTheDialogsRangeAndParity) {
  const RangeCase &c = GetParam();
  TDialogReport *report = Report(45);
  TRecordingPrintFilter *filter = Filter();
  report->SetDefaultFilter(filter);
  report->PrintDialog = c.PrintDialog;
  report->Dialog = c.Dialog;
  // What an earlier run chose does not carry over.
  report->PageSelection = "2";
  // Had these two settings survived, the default cases would log "begin 2 end", page 2 being both
  // selected and even. The reset has to come before the dialog runs, or the parity and selection
  // that the cases choose there would be lost as well.
  RLPrinters::RLPrinter().PageParity = 1;
  report->Print();
  EXPECT_EQ(filter->Log, c.Log);
  EXPECT_EQ(report->FromPage, c.FromPage);
  EXPECT_EQ(report->ToPage, c.ToPage);
  EXPECT_EQ(report->DialogRuns, c.PrintDialog ? 1 : 0);
  EXPECT_EQ(Prepared, 1);
}

INSTANTIATE_TEST_SUITE_P(Ranges, ReportPrintRange, ::testing::ValuesIn(RangeCases),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(ReportPrint, TheDefaultDialogsRangeIsEveryPage) {
  TDialogReport *report = Report(45);
  EXPECT_TRUE(report->ShowPrintDialog());
  EXPECT_EQ(report->FromPage, 1);
  EXPECT_EQ(report->ToPage, INT_MAX); // not prepared: the count is not known yet
  ASSERT_TRUE(report->Prepare());
  report->FromPage = 3;
  EXPECT_TRUE(report->ShowPrintDialog());
  EXPECT_EQ(report->FromPage, 1);
  EXPECT_EQ(report->ToPage, 5);
}

TEST_F(ReportPrint, PreparesOnlyWhenThereAreNoPages) {
  TDialogReport *report = Report(12);
  TRecordingPrintFilter *filter = Filter();
  report->SetDefaultFilter(filter);
  report->Print();
  EXPECT_EQ(Prepared, 1);
  EXPECT_EQ(report->ReportState, rsReady);
  report->Print(); // ready: the same pages again
  EXPECT_EQ(Prepared, 1);
  report->Clear();
  report->Print();
  EXPECT_EQ(Prepared, 2);
  EXPECT_EQ(filter->Log, "begin 1 new 2 endbegin 1 new 2 endbegin 1 new 2 end");
  // Pages read back from a stream print without preparing.
  TMemoryStream stream;
  report->SaveToStream(stream);
  // Loading reads on from the stream's position, so it has to go back to the start after the save.
  stream.SetPosition(0);
  // This report's single record would give one page; the two pages logged below can only have come
  // from the stream.
  TDialogReport *loaded = Report(1, "Loaded");
  TRecordingPrintFilter *other = Filter();
  loaded->SetDefaultFilter(other);
  loaded->LoadFromStream(stream);
  loaded->Print();
  EXPECT_EQ(Prepared, 2);
  EXPECT_EQ(other->Log, "begin 1 new 2 end");
}

TEST_F(ReportPrint, SetsThePaperCopiesAndProgressOfTheRun) {
  TDialogReport *report = Report(12);
  TRecordingPrintFilter *filter = Filter();
  filter->UsePrinterCopies = true;
  report->SetDefaultFilter(filter);
  report->PageSetup()->SetPaperSize(fpA4);
  report->PageSetup()->SetOrientation(poLandscape);
  RLPrinters::RLPrinter().SetCopies(3);
  // Twelve bands of 30 pixels need 360, too much for the 300-pixel page but not for landscape A4,
  // hence the single page logged.
  report->Print();
  EXPECT_EQ(Printers::Printer().Orientation(), TPrinterOrientation::Landscape);
  // One copy: the printer's copies are reset before the run.
  EXPECT_EQ(RLPrinters::RLPrinter().Copies(), 1);
  EXPECT_EQ(filter->Log, "begin 1 end");
  EXPECT_FALSE(filter->ShowProgress);
  EXPECT_FALSE(filter->ShowedProgress);

  report->PageSetup()->SetOrientation(poPortrait);
  report->ShowProgress = true;
  testing::internal::CaptureStdout();
  report->Print();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), ""); // progress is silent
  EXPECT_EQ(Printers::Printer().Orientation(), TPrinterOrientation::Portrait);
  EXPECT_TRUE(filter->ShowProgress);
  EXPECT_TRUE(filter->ShowedProgress);
}

TEST_F(ReportPrint, TheFilterIsTheDefaultTheSelectedOrThePrintFallback) {
  TDialogReport *report = Report(12);
  TRecordingPrintFilter *byDefault = Filter(), *selected = Filter(), *fallback = Filter();
  RLFilters::RegisterPrintFallback([fallback]() -> TRLCustomFilter * { return fallback; });
  report->ShowProgress = true;

  // The order of choice is default, selected, fallback. The steps below climb it from the bottom:
  // each run adds a stronger candidate and checks the log that it alone should gain.
  report->Print(); // no default filter, none selected: the print fallback
  EXPECT_EQ(fallback->Log, "begin 1 new 2 end");
  EXPECT_TRUE(fallback->ShowProgress);

  RLFilters::SelectedFilter = selected;
  report->Print();
  EXPECT_EQ(selected->Log, "begin 1 new 2 end");

  report->SetDefaultFilter(byDefault);
  report->Print();
  EXPECT_EQ(byDefault->Log, "begin 1 new 2 end");
  // The default filter stays the selected one.
  EXPECT_EQ(RLFilters::SelectedFilter, byDefault);
  EXPECT_EQ(selected->Log, "begin 1 new 2 end");
  EXPECT_EQ(fallback->Log, "begin 1 new 2 end");
}

TEST_F(ReportPrint, WithoutAnyFilterThePrinterIsNotFound) {
  TDialogReport *report = Report(12);
  try {
    report->Print();
    ADD_FAILURE() << "printing without a filter did not raise";
  } catch (const EPrinter &e) {
    EXPECT_EQ(e.Message, RLConsts::ActiveLocaleStrings.TextPrinterNotFound);
  }
  // The pages were prepared before the printer was looked for.
  EXPECT_EQ(report->ReportState, rsReady);
  EXPECT_EQ(report->Pages()->PageCount(), 2);
}

TEST_F(ReportPrint, AChainPrintsTheMastersPages) {
  TDialogReport *first = Report(12);
  auto *second = new TRLReport(h.form.get());
  second->SetName("Second");
  TPrepareHost::SetPageSize(*second, 200, 300);
  second->CompositeOptions()->ResetPageNumber = true;
  h.Band(second, btHeader, 20, "B");
  first->SetNextReport(second);
  TRecordingPrintFilter *filter = Filter();
  second->SetDefaultFilter(filter);
  // Print is called on the second report, which also holds the filter, yet the first one's two
  // pages come out ahead of its own. The last page logs 1 because ResetPageNumber restarts the
  // count.
  second->Print();
  EXPECT_EQ(filter->Log, "begin 1 new 2 new 1 end");
  EXPECT_EQ(Prepared, 1);
}

struct StopCase {
  const char *Name;
  std::function<void(TDialogReport &)> Break;
  const char *ErrorText; // empty: stops silently
};

void PrintTo(const StopCase &c, std::ostream *os) { *os << c.Name; }

const StopCase StopCases[] = {
    {"FailedPreparationRaises",
     [](TDialogReport &r) {
       // The error text expected for this case joins the report's name, the general message, a
       // carriage return, and the class and message of the exception thrown here.
       auto *band = dynamic_cast<TRLBand *>(r.Owner()->FindComponent(r.Name() + "Band"));
       band->BeforePrint.Set("", [](TObject *, bool &) { throw EConvertError("bad value"); });
     },
     "Printed: Error while preparing report\rEConvertError(bad value)"},
    {"RefusedPreparation",
     [](TDialogReport &r) {
       r.BeforePrint.Set("", [](TObject *, bool &printIt) { printIt = false; });
     },
     ""},
    {"CancelledPreparation",
     [](TDialogReport &r) {
       r.OnDataRecord.Set("", [&r](TObject *, int recNo, int, bool &, TRLRecordAction &) {
         // Record 3 falls within the first ten, so the cancel comes before the first page is full.
         if (recNo == 3)
           r.Cancel();
       });
     },
     ""},
};

class ReportPrintStop : public ReportPrint, public ::testing::WithParamInterface<StopCase> {};

TEST_P(ReportPrintStop, PrintsNothing) {
  const StopCase &c = GetParam();
  TDialogReport *report = Report(12);
  TRecordingPrintFilter *filter = Filter();
  report->SetDefaultFilter(filter);
  c.Break(*report);
  if (*c.ErrorText) {
    try {
      report->Print();
      ADD_FAILURE() << "a failed preparation did not raise";
    } catch (const ERLPrepareError &e) {
      EXPECT_EQ(e.Message, c.ErrorText);
    }
  } else {
    EXPECT_NO_THROW(report->Print());
  }
  // Not even "begin" may be logged: the filter must not be opened for a run whose preparation did
  // not finish.
  EXPECT_EQ(filter->Log, "");
}

INSTANTIATE_TEST_SUITE_P(Stops, ReportPrintStop, ::testing::ValuesIn(StopCases),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(ReportPrint, AnUnconfirmedDialogCancelsSilently) {
  TDialogReport *report = Report(12);
  TRecordingPrintFilter *filter = Filter();
  report->SetDefaultFilter(filter);
  report->Dialog = [](TDialogReport &) { return false; };
  // Here Print does raise, while a refused or cancelled preparation returns quietly. Prepared
  // stays 0 because the dialog comes before the preparation.
  EXPECT_THROW(report->Print(), EAbort);
  EXPECT_TRUE(report->Canceled);
  EXPECT_EQ(Prepared, 0);
  EXPECT_EQ(filter->Log, "");
  // Without the dialog the next run prints.
  report->PrintDialog = false;
  report->Print();
  EXPECT_EQ(filter->Log, "begin 1 new 2 end");
}

} // namespace
