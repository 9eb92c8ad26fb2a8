// System information and aggregate results in real reports over SQLite data:
// captions of every kind of information, the accumulators of results and the
// aggregate functions of their formulas, and the totals of a PDF read back.
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "engine/RLParser.h"
#include "pagemodel/RLConsts.h"
#include "platform/streaming/ComponentReader.h"
#include "platform/streaming/FormText.h"
#include "platform/system/Format.h"
#include "platform/system/Streams.h"
#include "tests/engine/PrepareTestTools.h"
#include "tests/engine/SqliteTestTools.h"
#include "tests/writers/PdfTestTools.h"
#include "writers/RLPDFFilter.h"

namespace {

using PdfTestTools::Quote;
using PdfTestTools::RunCommand;

// The null sits between two values, so first and last are numbers either way, while count, minimum
// and average depend on it: 3, 0 and 4 with the null as 0, against 2, 5 and 6 without it.
const char FiveNullSeven[] = "create table T(K integer, X integer, Y integer);"
                             "insert into T values (1, 5, 1), (2, null, 5), (3, 7, 6);";

TRLSystemInfo *NewInfo(TComponent *owner, TComponent *parent, TRLInfoType info,
                       const std::string &text = "") {
  auto *c = new TRLSystemInfo(owner);
  c->SetParent(parent);
  c->SetInfo(info);
  c->SetText(text);
  return c;
}

TRLDBResult *NewResult(TComponent *owner, TComponent *parent, TRLResultInfo info,
                       TDataSource *source, const std::string &field,
                       const std::string &formula = "") {
  auto *r = new TRLDBResult(owner);
  r->SetParent(parent);
  r->SetInfo(info);
  r->SetDataSource(source);
  if (!field.empty())
    r->SetDataField(field);
  if (!formula.empty())
    r->SetDataFormula(formula);
  return r;
}

// All texts of every page, one string per page.
std::vector<std::string> PageLines(TRLGraphicStorage &pages) {
  std::vector<std::string> result;
  for (auto &texts : TPrepareHost::PageTexts(pages)) {
    std::string line;
    // Brackets mark where a text begins and ends, so that [6] cannot match inside [16] and the
    // order of neighbouring texts can be checked too.
    for (auto &t : texts)
      line += "[" + t + "]";
    result.push_back(line);
  }
  return result;
}

} // namespace

// ---- system information

TEST(SystemInfo, CaptionsByInfoTextAndState) {
  TPrepareHost h;
  TRLBand *band = h.Band(h.report, btHeader, 40, "H");
  // Chained behind the first report, so its last page number gets a placeholder of its own,
  // {LastPageNumber_1}.
  auto *second = new TRLReport(h.form.get());
  second->SetName("Report2");
  h.report->SetNextReport(second);
  TRLBand *band2 = h.Band(second, btHeader, 40, "H2");
  const std::string continues = RLConsts::ActiveLocaleStrings.TextContinues;
  const std::string end = RLConsts::ActiveLocaleStrings.TextEnd;
  const std::string continuation = RLConsts::ActiveLocaleStrings.TextContinuation;
  const double midnight = 45000.0; // 15 March 2023
  // What a caption depends on besides the kind of information. With preparing false both reports
  // stay in rsAbout, where captions show names in parentheses; otherwise state is given to the
  // report that holds the control, which is the second one when inSecond is set.
  struct Case {
    TRLInfoType info;
    std::string text;
    bool preparing;
    TRLReportState state;
    // The mend note depends on this: with 0 details done there is nothing to continue, and the
    // caption is empty.
    int details;
    bool inSecond;
    std::string title;
    // Days, with the time of day as the fraction: 0.25 is 6:00 AM. itNow leaves the time out when
    // the fraction is 0.
    double moment;
    // "Page # of #" takes the page and then the last page. Where there is one value, a second #
    // stays, and a # inside the title is not replaced. Without # the value goes at the end. After
    // | come two texts split by ; where the first is for a listing that goes on and the second for
    // one that does not. ^CLEAR empties the whole caption, its parentheses included.
    std::string expected;
  } cases[] = {
      {itPagePreview, "Page # of #", true, rsWriting, 0, false, "", 0,
       "Page 5 of {LastPageNumber}"},
      {itPagePreview, "#/#", true, rsWriting, 0, false, "", 0, "5/{LastPageNumber}"},
      {itPagePreview, "", true, rsWriting, 0, false, "", 0, "5{LastPageNumber}"},
      {itLastPageNumber, "", true, rsWriting, 0, true, "", 0, "{LastPageNumber_1}"},
      {itLastPageNumber, "", true, rsWriting, 0, false, "", 0, "{LastPageNumber}"},
      {itJunction, "", true, rsWriting, 0, false, "", 0, continues},
      {itJunction, "", true, rsClosing, 0, true, "", 0, end},
      {itJunction, "#|more;done", true, rsWriting, 0, false, "", 0, "more"},
      {itJunction, "#|more;done", true, rsClosing, 0, true, "", 0, "done"},
      {itMend, "", true, rsWriting, 0, false, "", 0, ""},
      {itMend, "", true, rsWriting, 3, false, "", 0, continuation},
      {itMend, "|note;", true, rsWriting, 0, false, "", 0, ""},
      {itMend, "|note;", true, rsWriting, 2, false, "", 0, "note"},
      {itMend, "(#)|^CLEAR;x", true, rsWriting, 2, false, "", 0, ""},
      {itNow, "", true, rsWriting, 0, false, "", midnight, "3/15/2023"},
      {itNow, "", true, rsWriting, 0, false, "", midnight + 0.5, "3/15/2023 12:00:00 PM"},
      {itDate, "On #", true, rsWriting, 0, false, "", midnight + 0.25, "On 3/15/2023"},
      {itHour, "", true, rsWriting, 0, false, "", midnight + 0.25, "6:00:00 AM"},
      {itFullDate, "", true, rsWriting, 0, false, "", midnight, "Wednesday, March 15, 2023"},
      {itTitle, "<#> #", true, rsWriting, 0, false, "x#y", 0, "<x#y> #"},
      {itPageNumber, "No. ", true, rsWriting, 0, false, "", 0, "No. 5"},
      {itDetailCount, "", true, rsWriting, 4, false, "", 0, "4"},
      {itCarbonCopy, "", true, rsWriting, 0, false, "", 0, "1"},
      {itRecNo, "", true, rsWriting, 0, false, "", 0, "0"},
      {itDate, "", false, rsAbout, 0, false, "", 0, "(Date)"},
      {itPagePreview, "# of #", false, rsAbout, 0, false, "", 0,
       "(PageNumber) of (LastPageNumber)"},
      {itPagePreview, "", false, rsAbout, 0, false, "", 0, "(PageNumber)(LastPageNumber)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.info) + " '" + c.text + "'");
    TRLCustomReport *own = c.inSecond ? static_cast<TRLCustomReport *>(second) : h.report;
    TRLSystemInfo *info = NewInfo(h.form.get(), c.inSecond ? band2 : band, c.info, c.text);
    // Has to be set before Clear, which takes the page counter from it.
    h.report->FirstPageNumber = 6;
    h.report->Clear(); // the page counter stands before the first page: 5
    h.report->SetTitle(c.title);
    second->SetTitle(c.title);
    h.report->ReportDateTime = c.moment;
    h.report->ReportState = second->ReportState = c.preparing ? rsWriting : rsAbout;
    if (c.preparing)
      own->ReportState = c.state;
    own->DetailCount = c.details;
    EXPECT_EQ(info->BuildCaption(), c.expected);
    // The two reports serve all cases, so the state is put back and the control removed before the
    // next one.
    h.report->ReportState = second->ReportState = rsAbout;
    delete info;
  }
}

TEST(SystemInfo, EnclosingObjectsMissingOrRequired) {
  TPrepareHost h;
  // Straight on the report: no band to take a carbon copy from.
  TRLSystemInfo *copy = NewInfo(h.form.get(), h.report, itCarbonCopy);
  auto *loose = new TRLSystemInfo(h.form.get());
  loose->SetInfo(itMend);
  // In the idle state a caption is a name in parentheses. While writing, the copy number is looked
  // for, and without a band the result is an empty text, not an error.
  h.report->ReportState = rsWriting;
  EXPECT_EQ(copy->BuildCaption(), "");
  // Not inside a pager: the mend note cannot be told.
  EXPECT_THROW(loose->GetMendText(), ERLReportError);
  h.report->ReportState = rsAbout;
}

// Three pages, each with a page footer that tells its place and whether the
// listing goes on; read back from the PDF.
TEST(SystemInfo, PageFootersOfAThreePageReportInPdf) {
  // With a height of 200, a footer of 30 and details of 60, two details fit (150) and a third does
  // not (210), so six rows take three pages.
  TPrepareHost h(300, 200);
  TDataSource *rows = h.Rows(6);
  h.report->SetDataSource(rows);
  h.Band(h.report, btDetail, 60, "D", rows);
  TRLBand *footer = h.Band(h.report, btFooter, 30, "F");
  NewInfo(h.form.get(), footer, itPagePreview, "Page # of #")->SetLeft(40);
  NewInfo(h.form.get(), footer, itJunction)->SetLeft(180);
  TestTools::TTempFolder dir;
  // Creating the filter with the form as owner is enough: SaveToFile gets only the file name.
  auto *pdf = new TRLPDFFilter(h.form.get());
  (void)pdf;
  std::string file = (dir / "pages.pdf").string();
  // Prepares the report as well: Prepare is not called here, and the pages are counted right
  // after.
  h.report->SaveToFile(file);
  ASSERT_EQ(h.report->Pages()->PageCount(), 3);
  const std::string continues = RLConsts::ActiveLocaleStrings.TextContinues;
  const std::string end = RLConsts::ActiveLocaleStrings.TextEnd;
  for (int page = 1; page <= 3; ++page) {
    std::string text = PdfTestTools::PdfText(file, page);
    EXPECT_NE(text.find("Page " + std::to_string(page) + " of 3"), std::string::npos) << text;
    // Page 3 is the last, so its junction gives the end text; the earlier ones say that the
    // listing continues and must not hold the end text as well.
    EXPECT_NE(text.find(page < 3 ? continues : end), std::string::npos) << text;
    if (page < 3) {
      EXPECT_EQ(text.find(end), std::string::npos) << text;
    }
  }
}

// Each report of a chain prints its own last page when it restarts the
// numbering, and the last page of the whole run when it does not.
TEST(SystemInfo, LastPageNumbersOfAChain) {
  // The first report fills two pages (2 x 80 + 30 = 190 of 200) and the second one fills one. With
  // the numbering restarted they end at 2 and 1; without it both print 3.
  for (bool reset : {true, false}) {
    SCOPED_TRACE(reset);
    TPrepareHost h(300, 200);
    TDataSource *rows = h.Rows(4);
    h.report->SetDataSource(rows);
    h.Band(h.report, btDetail, 80, "D", rows);
    NewInfo(h.form.get(), h.Band(h.report, btFooter, 30, "F"), itLastPageNumber, "A last #");
    auto *second = new TRLReport(h.form.get());
    second->SetName("Report2");
    second->ShowProgress = false;
    TPrepareHost::SetPageSize(*second, 300, 200);
    second->CompositeOptions()->ResetPageNumber = reset;
    h.report->SetNextReport(second);
    TDataSource *more = h.Rows(2);
    second->SetDataSource(more);
    h.Band(second, btDetail, 80, "E", more);
    NewInfo(h.form.get(), h.Band(second, btFooter, 30, "G"), itLastPageNumber, "B last #");
    // Preparing the first report runs the whole chain, and the pages of both end up in its Pages.
    ASSERT_TRUE(h.report->Prepare()) << h.report->PrepareErrorText;
    std::vector<std::string> lines = PageLines(*h.report->Pages());
    ASSERT_EQ(lines.size(), 3u);
    std::string a = reset ? "[A last 2]" : "[A last 3]";
    std::string b = reset ? "[B last 1]" : "[B last 3]";
    EXPECT_NE(lines[0].find(a), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(a), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find(b), std::string::npos) << lines[2];
  }
}

// ---- aggregate results

// The records 5, Null, 7 under every Info, with nulls computed and not.
TEST(DBResult, ValuesAndTextsOverFiveNullSeven) {
  // The value carries the type as well as the number: sum and average are doubles, minimum,
  // maximum, first and last keep the integer of the field, and the two text kinds give strings.
  // riSimple ends with the value of the last record.
  struct Case {
    TRLResultInfo info;
    bool nulls;
    Variant value;
    std::string text;
  } cases[] = {
      {riCount, true, Variant(3), "3"},       {riCount, false, Variant(2), "2"},
      {riSum, true, Variant(12.0), "12"},     {riSum, false, Variant(12.0), "12"},
      {riMin, true, Variant(0), "0"},         {riMin, false, Variant(5), "5"},
      {riMax, true, Variant(7), "7"},         {riMax, false, Variant(7), "7"},
      {riAverage, true, Variant(4.0), "4"},   {riAverage, false, Variant(6.0), "6"},
      {riFirst, true, Variant(5), "5"},       {riFirst, false, Variant(5), "5"},
      {riLast, true, Variant(7), "7"},        {riLast, false, Variant(7), "7"},
      {riFirstText, true, Variant("5"), "5"}, {riLastText, false, Variant("7"), "7"},
      {riSimple, true, Variant(7), "7"},      {riSimple, false, Variant(7), "7"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.info) + (c.nulls ? " nulls" : " no nulls"));
    TPrepareHost h;
    TSqliteFixture db(h.form.get(), FiveNullSeven);
    TDataSource *rows = db.Query("select K, X from T order by K");
    h.report->SetDataSource(rows);
    h.Band(h.report, btDetail, 20, "D", rows);
    TRLBand *summary = h.Band(h.report, btSummary, 20, "S");
    TRLDBResult *r = NewResult(h.form.get(), summary, c.info, rows, "X");
    r->ComputeNulls = c.nulls;
    // The text goes before the value, so [=12] has to be a whole caption.
    r->SetText("=");
    ASSERT_TRUE(h.report->Prepare()) << h.report->PrepareErrorText;
    EXPECT_EQ(r->Value().Type(), c.value.Type());
    EXPECT_EQ(r->Value(), c.value);
    std::vector<std::string> lines = PageLines(*h.report->Pages());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("[=" + c.text + "]"), std::string::npos) << lines[0];
  }
}

TEST(DBResult, DesignTextsAndCountsBeforeAnyDetail) {
  TPrepareHost h;
  TDataSource *rows = h.Rows(0);
  h.report->SetDataSource(rows);
  TRLBand *summary = h.Band(h.report, btSummary, 20, "S");
  TRLDBResult *count = NewResult(h.form.get(), summary, riCount, rows, "K");
  TRLDBResult *average = NewResult(h.form.get(), summary, riAverage, rows, "K");
  average->SetDisplayMask("0.00");
  average->SetLeft(100);
  // Before preparing, a result shows its kind and what it reads: the field, its friendly name when
  // there is one, or the formula in parentheses. The count names no field.
  EXPECT_EQ(count->BuildCaption(), "(Count)");
  EXPECT_EQ(average->BuildCaption(), "(Average K)");
  average->SetFriendlyName("Mean");
  EXPECT_EQ(average->BuildCaption(), "(Average Mean)");
  average->SetFriendlyName("");
  auto *formula = NewResult(h.form.get(), summary, riSum, nullptr, "", "K * 2");
  EXPECT_EQ(formula->BuildCaption(), "(Sum (K * 2))");
  delete formula;
  ASSERT_TRUE(h.report->Prepare()) << h.report->PrepareErrorText;
  std::vector<std::string> lines = PageLines(*h.report->Pages());
  ASSERT_EQ(lines.size(), 1u);
  // With no detail the count is 0 and the average prints as 0 through its mask 0.00. The average
  // stands to the right of the count, so the two texts are neighbours.
  EXPECT_NE(lines[0].find("[0][0.00]"), std::string::npos) << lines[0];
}

TEST(DBResult, OnComputeVetoesAndResetAfterPrint) {
  TPrepareHost h;
  TDataSource *rows = h.Rows(4);
  h.report->SetDataSource(rows);
  TRLBand *detail = h.Band(h.report, btDetail, 20, "D", rows);
  TRLBand *summary = h.Band(h.report, btSummary, 20, "S");
  TRLDBResult *sum = NewResult(h.form.get(), summary, riSum, rows, "K");
  // Setting computeIt to false leaves the record out of the result: K 3 is missing from the sum
  // and from ValueCount.
  sum->OnCompute.Set("", [](TObject *, Variant &value, std::string &, bool &computeIt) {
    computeIt = value.AsInteger() != 3;
  });
  // In the detail band and reset after every print: each detail counts alone.
  TRLDBResult *running = NewResult(h.form.get(), detail, riCount, rows, "K");
  running->SetLeft(100);
  running->SetText("n=");
  running->ResetAfterPrint = true;
  ASSERT_TRUE(h.report->Prepare()) << h.report->PrepareErrorText;
  EXPECT_EQ(sum->Value(), Variant(7.0)); // 1 + 2 + 4
  EXPECT_EQ(sum->ValueCount, 3);
  // Printing only marks the result for a reset, which the next detail carries out before it
  // counts. After D4 no detail follows, so the mark is still set.
  EXPECT_TRUE(running->ResetPending);
  std::vector<std::string> lines = PageLines(*h.report->Pages());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "[D1][n=1][D2][n=1][D3][n=1][D4][n=1][S][7]");
}

TEST(DBResult, ResetAfterPrintInAGroupFooter) {
  TPrepareHost h;
  TDataSource *rows = h.Rows(5, {"a", "a", "a", "b", "b"});
  h.report->SetDataSource(rows);
  TRLGroup *group = h.Group(h.report, "G1");
  group->SetDataFields("G");
  h.Band(group, btDetail, 20, "D", rows);
  TRLBand *footer = h.Band(group, btSummary, 20, "F");
  TRLDBResult *count = NewResult(h.form.get(), footer, riSum, rows, "K");
  count->ResetAfterPrint = true;
  ASSERT_TRUE(h.report->Prepare()) << h.report->PrepareErrorText;
  std::vector<std::string> lines = PageLines(*h.report->Pages());
  ASSERT_EQ(lines.size(), 1u);
  // K 1 to 3 add up to 6, and the second footer holds 4 + 5 = 9 rather than a running 15.
  EXPECT_NE(lines[0].find("[F][6][D4][D5][F][9]"), std::string::npos) << lines[0];
}

TEST(DBResult, AResultNamedInAnotherFormulaGivesItsValue) {
  TPrepareHost h;
  auto *parser = new TRLExpressionParser(h.form.get());
  h.report->SetExpressionParser(parser);
  TDataSource *rows = h.Rows(3);
  h.report->SetDataSource(rows);
  h.Band(h.report, btDetail, 20, "D", rows);
  TRLBand *summary = h.Band(h.report, btSummary, 20, "S");
  TRLDBResult *sum = NewResult(h.form.get(), summary, riSum, rows, "K");
  sum->SetName("Total");
  // The formula names the other result by its component name, and 6 * 2 = 12 shows that it gets
  // the total of all three records.
  TRLDBResult *twice = NewResult(h.form.get(), summary, riSimple, rows, "", "Total * 2");
  twice->SetLeft(100);
  twice->SetText("2x=");
  ASSERT_TRUE(h.report->Prepare()) << h.report->PrepareErrorText;
  std::vector<std::string> lines = PageLines(*h.report->Pages());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("[6][2x=12]"), std::string::npos) << lines[0];
}

// ---- aggregate functions in formulas

namespace {

// h is declared before db because members are made in that order and db needs the form of h; the
// other way round db would get a form that does not exist yet. Results are added after
// construction and before Prepare.
struct TFormulaReport {
  explicit TFormulaReport(const std::string &script, const std::string &sql)
      : db(h.form.get(), script) {
    parser = new TRLExpressionParser(h.form.get());
    h.report->SetExpressionParser(parser);
    rows = db.Query(sql);
    h.report->SetDataSource(rows);
    h.Band(h.report, btDetail, 20, "D", rows);
    summary = h.Band(h.report, btSummary, 20, "S");
  }
  TRLDBResult *Add(const std::string &formula, bool nulls = true) {
    TRLDBResult *r = NewResult(h.form.get(), summary, riSimple, nullptr, "", formula);
    r->SetLeft(left += 40);
    r->ComputeNulls = nulls;
    return r;
  }
  TPrepareHost h;
  TSqliteFixture db;
  TRLExpressionParser *parser = nullptr;
  TDataSource *rows = nullptr;
  TRLBand *summary = nullptr;
  int left = 0;
};

} // namespace

TEST(DBResultBuiltIns, TwoCallsOfOnePlaceKeepTwoTotals) {
  TFormulaReport f(FiveNullSeven, "select K, X from T order by K");
  // sum(X) is 12 and sum(K) is 6, so the value is (1 + 12) * (6 + 2) = 104. Each call needs its
  // own accumulator, which is why two are kept. In the other formula both counts reach 3: function
  // names match in either case, and the argument may be left out.
  TRLDBResult *r = f.Add("(1 + sum(X)) * (sum(K) + 2)");
  TRLDBResult *count = f.Add("Count(X) + COUNT");
  ASSERT_TRUE(f.h.report->Prepare()) << f.h.report->PrepareErrorText;
  EXPECT_EQ(r->Value(), Variant(13.0 * 8.0));
  EXPECT_EQ(r->BuiltIns().size(), 2u);
  EXPECT_EQ(count->Value(), Variant(6));
}

TEST(DBResultBuiltIns, NullArgumentsWhenNullsAreNotComputed) {
  TFormulaReport f(FiveNullSeven, "select K, X from T order by K");
  // Nulls are turned off per result, and the null of K 2 drops out: avg is 12 / 2 = 6, and min is
  // 5 where a null computed as 0 would give 0.
  TRLDBResult *sum = f.Add("sum(X)", false);
  TRLDBResult *avg = f.Add("avg(X)", false);
  TRLDBResult *min = f.Add("min(X)", false);
  TRLDBResult *max = f.Add("max(X)", false);
  TRLDBResult *first = f.Add("first(X)", false);
  TRLDBResult *last = f.Add("last(X)", false);
  ASSERT_TRUE(f.h.report->Prepare()) << f.h.report->PrepareErrorText;
  EXPECT_EQ(sum->Value(), Variant(12.0));
  EXPECT_EQ(avg->Value(), Variant(6.0));
  EXPECT_EQ(min->Value(), Variant(5));
  EXPECT_EQ(max->Value(), Variant(7));
  EXPECT_EQ(first->Value(), Variant(5));
  EXPECT_EQ(last->Value(), Variant(7));
}

TEST(DBResultBuiltIns, ExtremesAfterAResetOnAnIgnoredRecord) {
  TFormulaReport f("create table T(K integer, X integer, Y integer);"
                   "insert into T values (1, 9, 1), (2, 2, 5), (3, 3, 6);",
                   "select K, X, Y from T order by K");
  TDataSet *set = f.rows->DataSet();
  f.h.report->OnDataRecord.Set("", [set](TObject *, int, int, bool &eof, TRLRecordAction &action) {
    // The handler also runs past the last record, so eof is tested before the field is read. The
    // ignored record has X 9 and Y 1, the largest and the smallest; the results 3 and 5 show that
    // it left nothing behind.
    if (!eof && set->FindField("K")->AsInteger() == 1)
      action = raIgnoreIt;
  });
  TRLDBResult *max = f.Add("max(X)");
  TRLDBResult *min = f.Add("min(Y)");
  ASSERT_TRUE(f.h.report->Prepare()) << f.h.report->PrepareErrorText;
  EXPECT_EQ(max->Value(), Variant(3));
  EXPECT_EQ(min->Value(), Variant(5));
}

TEST(DBResultBuiltIns, DirectCalls) {
  TControlTestForm form(nullptr);
  auto *r = new TRLDBResult(&form);
  auto one = [](Variant v) { return Variant::Array({v}); };
  // Nothing counted yet: no average.
  EXPECT_TRUE(r->ComputeBuiltIn(1, "AVG", one(Variant::Null())).IsNull());
  // The null of the call before was not counted: the average is 4 over one value.
  EXPECT_EQ(r->ComputeBuiltIn(1, "Avg", one(Variant(4))), Variant(4.0));
  // An unknown function answers Empty, which is distinct from the Null of a function with no
  // value.
  EXPECT_TRUE(r->ComputeBuiltIn(2, "nosuch", one(Variant(1))).IsEmpty());
  // Text is converted when it holds a number; other text raises an error and is not skipped.
  EXPECT_EQ(r->ComputeBuiltIn(3, "sum", one(Variant("2.5"))), Variant(2.5));
  EXPECT_THROW(r->ComputeBuiltIn(3, "sum", one(Variant("abc"))), EVariantTypeCastError);
  EXPECT_EQ(r->ComputeBuiltIn(4, "max", one(Variant::Null())), Variant::Null());
  EXPECT_EQ(r->ComputeBuiltIn(5, "count", Variant()), Variant(1));
  // No detail computed: the simple value is the null of a result without a field.
  EXPECT_EQ(r->Value(), Variant::Null());
}

// A grouped report over a few hundred rows with nulls: every total printed in
// the PDF equals what the sqlite3 shell computes over the same file.
TEST(DBResult, GroupTotalsInPdfMatchSqlite) {
  // K runs from 1 to 300. (K - 1) / 100 is an integer division, so K 1 to 100 fall into A, 101 to
  // 200 into B and the rest into C. X is null for each seventh K and otherwise between 0 and 100:
  // K 8 gives 296 % 101 = 94.
  std::string script =
      "create table T(K integer, G text, X integer);"
      "with recursive r(K) as (select 1 union all select K + 1 from r where K < 300)"
      " insert into T select K, char(65 + (K - 1) / 100),"
      " case when K % 7 = 0 then null else (K * 37) % 101 end from r;";
  for (bool nulls : {true, false}) {
    SCOPED_TRACE(nulls);
    TPrepareHost h(600, 2000);
    TSqliteFixture db(h.form.get(), script);
    auto *parser = new TRLExpressionParser(h.form.get());
    h.report->SetExpressionParser(parser);
    TDataSource *rows = db.Query("select K, G, X from T order by K");
    h.report->SetDataSource(rows);
    TRLGroup *group = h.Group(h.report, "G1");
    group->SetDataFields("G");
    TRLBand *detail = NewBand(h.form.get(), group, btDetail, "D");
    // 300 details of 1 and four footers of 40 take 460 of the 2000, so the report stays on one
    // page.
    detail->SetHeight(1);
    const TRLResultInfo infos[] = {riCount, riSum, riAverage, riMin, riMax};
    const char *const names[] = {"cnt", "sum", "avg", "min", "max"};
    const char *const formulas[] = {"count(X)", "sum(X)", "avg(X)", "min(X)", "max(X)"};
    // Each band holds the five results twice: computed by Info in the upper row and by a formula
    // in the lower one. The tag makes labels such as gsum= and gfsum=, by which the values are
    // found in the PDF.
    auto addRow = [&](TRLCustomPager *pager, TRLBandType type, const std::string &tag) {
      TRLBand *band = NewBand(h.form.get(), pager, type, tag + "Band");
      band->SetHeight(40);
      for (int i = 0; i < 5; ++i) {
        TRLDBResult *r = NewResult(h.form.get(), band, infos[i], rows, "X");
        r->ComputeNulls = nulls;
        r->SetText(tag + names[i] + "=");
        r->SetBounds(i * 110, 0, 100, 17);
        TRLDBResult *fr = NewResult(h.form.get(), band, riSimple, rows, "", formulas[i]);
        fr->ComputeNulls = nulls;
        fr->SetText(tag + "f" + names[i] + "=");
        fr->SetBounds(i * 110, 20, 100, 17);
      }
    };
    addRow(group, btSummary, "g");
    addRow(h.report, btSummary, "t");
    TestTools::TTempFolder dir;
    new TRLPDFFilter(h.form.get());
    std::string file = (dir / "totals.pdf").string();
    h.report->SaveToFile(file);
    std::string text = PdfTestTools::PdfText(file);
    auto printed = [&](const std::string &label, size_t from) {
      size_t at = text.find(label, from);
      EXPECT_NE(at, std::string::npos) << label << "\n" << text;
      // NaN is near no number, so a missing label fails the comparison too instead of passing for
      // 0. atof stops at the first character that is not part of the number.
      return at == std::string::npos ? std::nan("") : std::atof(text.c_str() + at + label.size());
    };
    // SQL aggregates skip nulls by themselves, so nulls computed as 0 need coalesce and count(*)
    // in the reference.
    std::string x = nulls ? "coalesce(X, 0)" : "X";
    std::string countRef = nulls ? "count(*)" : "count(X)";
    const std::string refs[] = {countRef, "sum(" + x + ")", "avg(" + x + ")", "min(" + x + ")",
                                "max(" + x + ")"};
    size_t from = 0;
    for (std::string g : {"A", "B", "C"}) {
      for (int i = 0; i < 5; ++i) {
        std::string where = " from T where G = '" + g + "'";
        double want = db.Reference("select " + refs[i] + where);
        // The built-in count ignores its argument.
        double wantF = i == 0 ? db.Reference("select count(*)" + where) : want;
        EXPECT_NEAR(printed(std::string("g") + names[i] + "=", from), want, 1e-9 * (1 + want))
            << g << i;
        EXPECT_NEAR(printed(std::string("gf") + names[i] + "=", from), wantF, 1e-9 * (1 + wantF))
            << g << i;
      }
      // The three group footers use the same labels, so the search for the next group starts past
      // gfmax=, the last label of this one. This relies on the PDF text following the order on the
      // page.
      from = text.find("gfmax=", from) + 1;
    }
    for (int i = 0; i < 5; ++i) {
      double want = db.Reference("select " + refs[i] + " from T");
      double wantF = i == 0 ? db.Reference("select count(*) from T") : want;
      EXPECT_NEAR(printed(std::string("t") + names[i] + "=", 0), want, 1e-9 * (1 + want)) << i;
      EXPECT_NEAR(printed(std::string("tf") + names[i] + "=", 0), wantF, 1e-9 * (1 + wantF)) << i;
    }
  }
}

// Both classes are read from a definition with their own properties.
TEST(DBResult, ReadFromADefinition) {
  // The reader makes objects from class names, so the classes have to be registered before it
  // runs.
  RLReport::RegisterClasses();
  Classes::RegisterClass(TControlTestForm::StaticClass());
  std::string text = "object Form1: TControlTestForm\n"
                     "  object Report1: TRLReport\n"
                     "    object Band1: TRLBand\n"
                     "      object Info1: TRLSystemInfo\n"
                     "        Info = itPagePreview\n"
                     "        Text = '# of #'\n"
                     "      end\n"
                     "      object Result1: TRLDBResult\n"
                     "        ComputeNulls = False\n"
                     "        DataFormula = 'sum(K)'\n"
                     "        Info = riMax\n"
                     "        ResetAfterPrint = True\n"
                     "      end\n"
                     "    end\n"
                     "  end\n"
                     "end\n";
  // The text goes through the binary resource form, so the properties are written and read back as
  // well as parsed.
  std::string bytes = FormData::WriteResource(FormText::Parse(text));
  TBytesStream stream(bytes);
  TOwned<TControlTestForm> form{new TControlTestForm(nullptr)};
  ComponentReader::ReadComponentRes(stream, form.get());
  auto *info = dynamic_cast<TRLSystemInfo *>(form->FindComponent("Info1"));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->Info(), itPagePreview);
  EXPECT_EQ(info->Text(), "# of #");
  EXPECT_TRUE(info->AutoSize());
  auto *result = dynamic_cast<TRLDBResult *>(form->FindComponent("Result1"));
  ASSERT_NE(result, nullptr);
  EXPECT_FALSE(result->ComputeNulls);
  EXPECT_TRUE(result->ResetAfterPrint);
  EXPECT_EQ(result->Info(), riMax);
  EXPECT_EQ(result->DataFormula(), "sum(K)");
  // No parser and no data are needed: the design caption shows the formula as text, in its own
  // parentheses.
  EXPECT_EQ(result->BuildCaption(), "(Max (sum(K)))");
}
