// The report component: page and storage macros, numbering across chains of
// reports, saving as a page file or a stream, failed preparations that make
// saving raise and write nothing, refusals and cancels, loading pages back,
// and a definition in text form read and prepared.
#include <dlfcn.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "pagemodel/RLConsts.h"
#include "platform/data/DataClasses.h"
#include "platform/streaming/ComponentReader.h"
#include "platform/streaming/FormText.h"
#include "platform/system/Streams.h"
#include "tests/ChildProcess.h"
#include "tests/TestTools.h"
#include "tests/engine/PrepareTestTools.h"
#include "writers/RLHTMLFilter.h"
#include "writers/RLPDFFilter.h"
#include "writers/RLRichFilter.h"
#include "writers/RLXLSFilter.h"

namespace {

// Small reports are built with TPrepareHost, prepared into a storage of pages, and judged by the
// macros, texts and files that come out. Saving prepares a report first when it has no pages
// ready, so many tests call only a save method and then look at the report's state and error text.
// Chained reports put their pages into the storage of the first report, which also answers for
// their errors. The later tests start from a definition in text form and from a fresh child
// process.
bool FileExists(const std::string &name) {
  struct stat st;
  return stat(name.c_str(), &st) == 0;
}

// The process id keeps test processes running side by side from sharing files; the tag keeps tests
// within one process apart.
std::string TempName(const std::string &tag) {
  return testing::TempDir() + "vlx_report_" + std::to_string(getpid()) + "_" + tag;
}

// The macro values of every page, "PageNo/CompositeIndex".
std::vector<std::string> PageMacros(TRLGraphicStorage &pages) {
  std::vector<std::string> result;
  for (int i = 0; i < pages.PageCount(); ++i) {
    TRLGraphicSurface *p = pages.Pages(i);
    result.push_back(p->Macros().Values("PageNo") + "/" + p->Macros().Values("CompositeIndex"));
  }
  return result;
}

// Twelve rows of 30 pixels and a footer of 20 on a page of 300 give nine rows on the first page
// (270 + 20 = 290) and three on the second. Numbering starts at 5, so the pages are 5 and 6.
TEST(ReportMacros, PageNumbersAndTheLastPageNumber) {
  TPrepareHost h;
  h.report->FirstPageNumber = 5;
  h.report->SetTitle("Sales");
  TRLBand *footer = h.Band(h.report, btFooter, 20, "F");
  auto *label = new TRLLabel(h.form.get());
  label->SetParent(footer);
  label->SetCaption("Page {PageNo} of {LastPageNumber}");
  TDataSource *src = h.Rows(12);
  h.report->SetDataSource(src);
  h.Band(h.report, btDetail, 30, "D", src);
  ASSERT_TRUE(h.report->Prepare());
  TRLGraphicStorage &pages = *h.report->Pages();
  EXPECT_EQ(PageMacros(pages), (std::vector<std::string>{"5/0", "6/0"}));
  EXPECT_EQ(pages.Macros().Values("LastPageNumber"), "6");
  EXPECT_EQ(pages.Macros().Values("FirstPageNumber"), "5");
  EXPECT_EQ(pages.Macros().Values("Title"), "Sales");
  EXPECT_EQ(pages.Macros().Values("JobTitle"), "Sales");
  EXPECT_EQ(pages.Macros().Values("Orientation"), "1");
  // 200 pixels at 96 per inch are 200 * 25.4 / 96 = 52.9166 mm. The text is cut after five
  // characters, not rounded, hence 52.91.
  EXPECT_EQ(pages.Macros().Values("PaperWidth").substr(0, 5), "52.91");
  auto texts = TPrepareHost::PageTexts(pages);
  ASSERT_EQ(texts.size(), 2u);
  // The first page already shows 6, a number known only once the second page exists. The footer
  // prints last, so its text is at the back of each page.
  EXPECT_EQ(texts[0].back(), "Page 5 of 6");
  EXPECT_EQ(texts[1].back(), "Page 6 of 6");
  EXPECT_EQ(h.report->ReportState, rsReady);
}

TEST(ReportMacros, AnEmptyJobTitleNamesTheProgramAndTheReport) {
  TPrepareHost h;
  h.Band(h.report, btHeader, 20, "H");
  ASSERT_TRUE(h.report->Prepare());
  std::string job = h.report->Pages()->Macros().Values("JobTitle");
  // Only the end of the job title is checked, since the program's name depends on how the test
  // binary is called.
  EXPECT_NE(job.find(": Form1.Report1"), std::string::npos) << job;
  // Title and job title follow each other as designed.
  h.report->SetTitle("A");
  EXPECT_EQ(h.report->JobTitle(), "A");
  h.report->SetJobTitle("B");
  h.report->SetTitle("C");
  EXPECT_EQ(h.report->JobTitle(), "B");
  h.report->SetJobTitle("");
  // While a job title of its own is set, a new title does not change it. Clearing it makes the
  // current title show through again, so the answer is "C" and not the earlier "A".
  EXPECT_EQ(h.report->JobTitle(), "C");
}

// Pages holds one "PageNo/CompositeIndex" text per page across both reports. Last and Last1 are
// the expected storage macros LastPageNumber and LastPageNumber_1.
struct ChainCase {
  const char *Name;
  bool ResetPageNumber;
  bool NumberPages;
  std::vector<std::string> Pages;
  const char *Last;
  const char *Last1;
};

// Both reports fill two pages each. Continued numbering runs from 1 to 4, restarted numbering
// begins again at 1, and unnumbered pages keep repeating the 2 that the first report ended with.
const ChainCase ChainCases[] = {
    {"ContinuedNumbering", false, true, {"1/0", "2/0", "3/1", "4/1"}, "4", "4"},
    {"RestartedNumbering", true, true, {"1/0", "2/0", "1/1", "2/1"}, "2", "2"},
    {"UnnumberedPages", false, false, {"1/0", "2/0", "2/1", "2/1"}, "2", "2"},
};

class ReportChain : public ::testing::TestWithParam<ChainCase> {};

TEST_P(ReportChain, NumbersThePagesOfEveryReport) {
  const ChainCase &c = GetParam();
  TPrepareHost h;
  // Without a footer ten rows of 30 fill the 300 pixels, so twelve rows take two pages.
  TDataSource *a = h.Rows(12);
  h.report->SetDataSource(a);
  h.Band(h.report, btDetail, 30, "A", a);
  auto *second = new TRLReport(h.form.get());
  second->SetName("Report2");
  TPrepareHost::SetPageSize(*second, 200, 300);
  TDataSource *b = h.Rows(12);
  second->SetDataSource(b);
  h.Band(second, btDetail, 30, "B", b);
  second->CompositeOptions()->ResetPageNumber = c.ResetPageNumber;
  second->CompositeOptions()->NumberPages = c.NumberPages;
  h.report->SetNextReport(second);
  // Linking forward also sets the link back, which lets a later report find the first one of its
  // chain.
  EXPECT_EQ(second->PriorReport.Get(), h.report);

  ASSERT_TRUE(h.report->Prepare()) << h.report->PrepareErrorText;
  TRLGraphicStorage &pages = *h.report->Pages();
  EXPECT_EQ(PageMacros(pages), c.Pages);
  // The second report's own storage stays empty; its pages are in the first report's storage, told
  // apart by their CompositeIndex.
  EXPECT_EQ(second->Pages()->PageCount(), 0);
  EXPECT_EQ(pages.Macros().Values("LastPageNumber"), c.Last);
  EXPECT_EQ(pages.Macros().Values("LastPageNumber_1"), c.Last1);
  EXPECT_EQ(second->ReportState, rsReady);
  EXPECT_EQ(second->CompositeIndex(), 1);
}

// The case names become part of the test names, so they must be unique and made of characters that
// GoogleTest accepts there, without spaces.
INSTANTIATE_TEST_SUITE_P(Numbering, ReportChain, ::testing::ValuesIn(ChainCases),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST(ReportChainSave, ASecondReportSavesTheWholeChainFromItsMaster) {
  TPrepareHost h;
  h.Band(h.report, btHeader, 20, "A");
  auto *second = new TRLReport(h.form.get());
  second->SetName("Report2");
  TPrepareHost::SetPageSize(*second, 200, 300);
  h.Band(second, btHeader, 20, "B");
  h.report->SetNextReport(second);
  std::string file = TempName("chain.rpf");
  // Saving is asked of the second report, yet the file starts with the first report's page.
  second->SaveToFile(file);
  TOwned<TRLGraphicStorage> back{new TRLGraphicStorage()};
  back->LoadFromFile(file);
  EXPECT_EQ(back->PageCount(), 2);
  auto texts = TPrepareHost::PageTexts(*back);
  EXPECT_EQ(texts[0], std::vector<std::string>{"A"});
  EXPECT_EQ(texts[1], std::vector<std::string>{"B"});
  unlink(file.c_str());
}

// The event that throws belongs to Report2, but the message names Report1, because the first
// report runs the preparation. Both reports return to rsAbout.
TEST(ReportChainSave, AnErrorInAChainedReportIsTheMastersFailure) {
  TPrepareHost h;
  h.Band(h.report, btHeader, 20, "A");
  auto *second = new TRLReport(h.form.get());
  second->SetName("Report2");
  TPrepareHost::SetPageSize(*second, 200, 300);
  TRLBand *band = h.Band(second, btHeader, 20, "B");
  band->BeforePrint.Set("", [](TObject *, bool &) { throw EConvertError("broken"); });
  h.report->SetNextReport(second);
  std::string file = TempName("chainfail.rpf");
  // Removes any leftover, so that a missing file afterwards really means that nothing was written.
  unlink(file.c_str());
  try {
    second->SaveToFile(file);
    ADD_FAILURE() << "no error";
  } catch (const ERLPrepareError &e) {
    EXPECT_EQ(e.Message, "Report1: Error while preparing report\rEConvertError(broken)");
  }
  EXPECT_FALSE(FileExists(file));
  EXPECT_EQ(h.report->ReportState, rsAbout);
  EXPECT_EQ(second->ReportState, rsAbout);
}

TEST(ReportSave, PageFileAndStreamHoldThePreparedPages) {
  TPrepareHost h;
  TDataSource *src = h.Rows(12);
  h.report->SetDataSource(src);
  h.Band(h.report, btDetail, 30, "D", src);
  int prepared = 0;
  // Counts how often the report is prepared. Two saves in a row count one, and the save after
  // Clear makes it two.
  h.report->BeforePrint.Set("", [&](TObject *, bool &) { ++prepared; });
  std::string file = TempName("pages.xyz");
  // An extension that no save filter takes is written as a page file.
  h.report->SaveToFile(file);
  h.report->SaveToFile(file); // already prepared: saved again as it is
  EXPECT_EQ(prepared, 1);
  TOwned<TRLGraphicStorage> back{new TRLGraphicStorage()};
  back->LoadFromFile(file);
  EXPECT_EQ(back->PageCount(), 2);
  // Ten rows fit on the first page, so the second begins with row 11.
  EXPECT_EQ(TPrepareHost::PageTexts(*back)[1].front(), "D11");

  TMemoryStream stream;
  h.report->SaveToStream(stream);
  // Saving leaves the stream at its end, and loading reads from the current position.
  stream.SetPosition(0);
  TPrepareHost other;
  other.report->LoadFromStream(stream);
  // Loaded pages make the report ready without a preparation of its own.
  EXPECT_EQ(other.report->ReportState, rsReady);
  EXPECT_EQ(other.report->Pages()->PageCount(), 2);
  EXPECT_EQ(other.report->PageSetup()->PaperHeight(), h.report->PageSetup()->PaperHeight());
  // Clear drops the pages and goes back to rsAbout, and this is what makes the next save prepare
  // again.
  h.report->Clear();
  EXPECT_EQ(h.report->ReportState, rsAbout);
  EXPECT_EQ(h.report->Pages()->PageCount(), 0);
  h.report->SaveToFile(file);
  EXPECT_EQ(prepared, 2);
  unlink(file.c_str());
}

// Break receives a finished one-band report and spoils it before the first save. ErrorText is the
// full message, with a carriage return between the report's line and the cause.
struct FailureCase {
  const char *Name;
  std::function<void(TPrepareHost &, TRLBand &)> Break;
  const char *ErrorText; // empty: not a failure
};

const FailureCase FailureCases[] = {
    {"ErrorInABandEvent",
     [](TPrepareHost &, TRLBand &band) {
       band.BeforePrint.Set("", [](TObject *, bool &) { throw EConvertError("bad value"); });
     },
     "Report1: Error while preparing report\rEConvertError(bad value)"},
    {"FormulaAbort",
     [](TPrepareHost &h, TRLBand &band) {
       h.report->SetExpressionParser(new TRLExpressionParser(h.form.get()));
       auto *text = new TRLDBText(h.form.get());
       text->SetParent(&band);
       text->SetDataSource(h.report->DataSource());
       // The formula ends in the middle of an expression. The parser aborts with an empty message,
       // so the cause reads EAbort() with nothing between the parentheses.
       text->SetDataFormula("(1 +");
     },
     "Report1: Error while preparing report\rEAbort()"},
};

class ReportFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ReportFailure, SavingRaisesTheErrorTextAndWritesNothing) {
  const FailureCase &c = GetParam();
  TPrepareHost h;
  TDataSource *src = h.Rows(3);
  h.report->SetDataSource(src);
  TRLBand *band = h.Band(h.report, btDetail, 30, "D", src);
  c.Break(h, *band);
  std::string file = TempName("failed.rpf");
  // Both cases use this file name, and the test later relies on the file not being there.
  unlink(file.c_str());
  testing::internal::CaptureStderr();
  try {
    h.report->SaveToFile(file);
    ADD_FAILURE() << "saving a failed preparation did not raise";
  } catch (const ERLPrepareError &e) {
    EXPECT_EQ(e.Message, c.ErrorText);
  }
  // The caller reports the error text; the library writes nothing itself.
  EXPECT_EQ(h.report->PrepareErrorText, c.ErrorText);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(FileExists(file));
  EXPECT_EQ(h.report->ReportState, rsAbout);
  TMemoryStream stream;
  // A stream is treated like a file: the error is raised before a single byte is written.
  EXPECT_THROW(h.report->SaveToStream(stream), ERLPrepareError);
  EXPECT_EQ(stream.Size(), 0);
  // Prepare itself reports failure by returning false; only the save methods raise.
  EXPECT_FALSE(h.report->Prepare());
}

INSTANTIATE_TEST_SUITE_P(Errors, ReportFailure, ::testing::ValuesIn(FailureCases),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST(ReportChoices, ARefusalKeepsTheReportWritingWithNoPages) {
  TPrepareHost h;
  h.Band(h.report, btHeader, 20, "H");
  h.report->BeforePrint.Set("", [](TObject *, bool &printIt) { printIt = false; });
  EXPECT_FALSE(h.report->Prepare());
  // A refusal is not a failure. The state stays rsWriting instead of going back to rsAbout, so the
  // save below neither prepares again nor raises.
  EXPECT_EQ(h.report->ReportState, rsWriting);
  std::string file = TempName("refused.rpf");
  h.report->SaveToFile(file); // not prepared again: an empty page file
  TOwned<TRLGraphicStorage> back{new TRLGraphicStorage()};
  back->LoadFromFile(file);
  EXPECT_EQ(back->PageCount(), 0);
  unlink(file.c_str());
}

TEST(ReportChoices, ACancelStopsAtTheNextRecordSilently) {
  TPrepareHost h;
  TDataSource *src = h.Rows(10);
  h.report->SetDataSource(src);
  h.Band(h.report, btDetail, 20, "D", src);
  // Cancelling in record 3 stops before its band prints, so the log ends with D2. The outcome is
  // false as after an error, but the error text stays empty.
  h.report->OnDataRecord.Set("", [&](TObject *, int recNo, int, bool &, TRLRecordAction &) {
    if (recNo == 3)
      h.report->Cancel();
  });
  testing::internal::CaptureStderr();
  EXPECT_FALSE(h.report->Prepare());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(h.report->PrepareErrorText.empty());
  EXPECT_EQ(h.report->ReportState, rsAbout);
  EXPECT_EQ(h.LogText(), "1: D1 D2");
}

TEST(ReportGeometry, PageSizeMarginsAndLandscape) {
  TPrepareHost h;
  h.report->PageSetup()->SetPaperSize(fpA4);
  h.report->AdjustBounds();
  // A4 is 210 by 297 mm: 210 / 25.4 * 96 = 793.7 and 297 / 25.4 * 96 = 1122.5, rounded to 794 and
  // 1123. Landscape swaps the two.
  EXPECT_EQ(h.report->Width(), 794);
  EXPECT_EQ(h.report->Height(), 1123);
  h.report->PageSetup()->SetOrientation(poLandscape);
  h.report->AdjustBounds();
  EXPECT_EQ(h.report->Width(), 1123);
  EXPECT_EQ(h.report->Height(), 794);
  // The report keeps its page size whatever it is told.
  h.report->SetBounds(0, 0, 100, 100);
  EXPECT_EQ(h.report->Width(), 1123);
  TRLReport fresh(nullptr);
  EXPECT_EQ(fresh.Margins()->LeftMargin(), 10);
  EXPECT_EQ(fresh.Font().Name(), "Arial");
  EXPECT_EQ(fresh.Color(), clWhite);
  // The four values are distances from the page edges, not corners: 10 / 25.4 * 96 = 37.8, rounded
  // to 38.
  EXPECT_EQ(fresh.CalcMarginsRect(), Rect(38, 38, 38, 38));
}

TEST(ReportDefinition, TextFormReadAndPrepared) {
  // The definition refers to classes by name, so they are registered before it is read, including
  // the test's own form class.
  RLReport::RegisterClasses();
  DataClasses::RegisterClasses();
  Classes::RegisterClass(TControlTestForm::StaticClass());
  std::string db = TempName("definition.db");
  std::string text = "object Form1: TControlTestForm\n"
                     "  object Conn: TZConnection\n"
                     "    Protocol = 'sqlite-3'\n"
                     "    Database = '" +
                     db +
                     "'\n"
                     "  end\n"
                     "  object Query: TZReadOnlyQuery\n"
                     "    Connection = Conn\n"
                     "    SQL.Strings = (\n"
                     "      'select 1 as K, ''Ana'' as NAME union all select 2, ''Bia''')\n"
                     "    Active = True\n"
                     "  end\n"
                     "  object Source: TDataSource\n"
                     "    DataSet = Query\n"
                     "  end\n"
                     "  object Report: TRLReport\n"
                     "    DataSource = Source\n"
                     "    Title = 'Names'\n"
                     "    object Header: TRLBand\n"
                     "      BandType = btTitle\n"
                     "      Height = 30\n"
                     "      object Label1: TRLLabel\n"
                     "        Caption = 'People'\n"
                     "      end\n"
                     "    end\n"
                     "    object Detail: TRLBand\n"
                     "      Height = 20\n"
                     "      object Name1: TRLDBText\n"
                     "        DataField = 'NAME'\n"
                     "        DataSource = Source\n"
                     "        Text = 'Name: '\n"
                     "      end\n"
                     "    end\n"
                     "  end\n"
                     "end\n";
  // The text is first turned into the binary resource form, because the reader works on that
  // stream. It fills the form passed to it, and the report is then looked up there by name.
  std::string bytes = FormData::WriteResource(FormText::Parse(text));
  TOwned<TControlTestForm> form{new TControlTestForm(nullptr)};
  TBytesStream stream(bytes);
  ComponentReader::ReadComponentRes(stream, form.get());
  auto *report = dynamic_cast<TRLReport *>(form->FindComponent("Report"));
  ASSERT_NE(report, nullptr);
  // The definition gives no paper size, so this is the width of the default page, equal to A4
  // upright.
  EXPECT_EQ(report->Width(), 794);
  ASSERT_TRUE(report->Prepare()) << report->PrepareErrorText;
  auto texts = TPrepareHost::PageTexts(*report->Pages());
  ASSERT_EQ(texts.size(), 1u);
  // The Detail band names no band type and still prints once per record. Its Text stands in front
  // of the field's value, giving "Name: Ana".
  EXPECT_EQ(texts[0], (std::vector<std::string>{"People", "Name: Ana", "Name: Bia"}));
  // The form goes first, and the connection with it, so the database file is no longer in use when
  // it is removed.
  form.reset();
  unlink(db.c_str());
}

// Run in a fresh process by PlainReportsLeaveCairoUnloaded: texts with
// borders prepared and saved in each file format draw no bitmap, so the
// process never maps cairo and the libraries it depends on.
CHILD_TEST(PrepareReport, PlainReportsLeaveCairoUnloadedInChild) {
  // RTLD_NOLOAD returns a handle only if the library is already in the process, so asking does not
  // load it.
  auto loaded = [] { return dlopen("libcairo.so.2", RTLD_LAZY | RTLD_NOLOAD) != nullptr; };
  // If cairo were present from the start, the check at the end would prove nothing about the
  // report.
  ASSERT_FALSE(loaded());
  TPrepareHost h(300, 200);
  TDataSource *rows = h.Rows(12);
  h.report->SetDataSource(rows);
  // Five rows of 40 fill a page of 200, so twelve rows make three pages: 5, 5 and 2.
  h.Band(h.report, btDetail, 40, "D", rows);
  // Band names the text after the band, "D" plus "Text".
  auto *text = static_cast<TRLDBText *>(h.form->FindComponent("DText"));
  ASSERT_NE(text, nullptr);
  text->Borders()->SetSides(sdAll);
  text->Borders()->SetWidth(1);
  // None of the filters is handed to SaveToFile. They only have to exist by then, as the file's
  // extension selects the one that writes.
  new TRLPDFFilter(h.form.get());
  new TRLHTMLFilter(h.form.get());
  new TRLRichFilter(h.form.get());
  new TRLXLSFilter(h.form.get());
  TestTools::TTempFolder dir;
  // The first save prepares the report, and the other formats are written from the same pages.
  for (const char *ext : {"pdf", "htm", "rtf", "xls"}) {
    std::string file = (dir / (std::string("plain.") + ext)).string();
    h.report->SaveToFile(file);
    EXPECT_GT(std::filesystem::file_size(file), 0u) << file;
  }
  EXPECT_EQ(h.report->Pages()->PageCount(), 3);
  EXPECT_FALSE(loaded());
}

// Libraries stay mapped once a process has loaded them, so other tests in this process could spoil
// the check. The child runs only the named test, with the current environment.
TEST(PrepareReport, PlainReportsLeaveCairoUnloaded) {
  EXPECT_TRUE(
      RunTestInChild("PrepareReport.PlainReportsLeaveCairoUnloadedInChild", CurrentEnvironment()));
}

} // namespace
