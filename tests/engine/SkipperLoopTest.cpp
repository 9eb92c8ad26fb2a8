// The data loop over a real SQLite query: record ranges, record actions of
// the record event, data from the need-data event, groups over one field,
// several fields and a formula, and sub-details run once per master record.
#include <functional>

#include "tests/engine/PrepareTestTools.h"

namespace {

// One run of the loop over five records with K from 1 to 5, printed as D1 to D5. StartAt counts
// calls of Next, so the current record before preparing has K = StartAt + 1.
struct LoopCase {
  const char *Name;
  TRLRecordRange Range;
  int RangeCount;
  int StartAt; // records to move before preparing (the dataset's current record)
  // Actions by RecNo and CopyNo; none: use every record.
  std::function<void(int recNo, int copyNo, bool &eof, TRLRecordAction &action)> OnRecord;
  const char *Expected;
  int LeftOn; // K of the record the dataset stands on afterwards (0: at the end)
};

// The loop steps past each record it used: CurrentOnly at K 3 leaves the data set on 4, and three
// records from K 2 leave it on 5. A count of 0 moves nothing, and rrAllRecords goes back to D1
// even when started on K 4.
const LoopCase LoopCases[] = {
    {"AllRecordsFromTheFirst", rrAllRecords, 0, 3, nullptr, "1: D1 D2 D3 D4 D5", 0},
    {"CurrentOnly", rrCurrentOnly, 0, 2, nullptr, "1: D3", 4},
    {"UntilEofFromTheCurrent", rrUntilEof, 0, 3, nullptr, "1: D4 D5", 0},
    {"NextNFromTheCurrent", rrNextN, 3, 1, nullptr, "1: D2 D3 D4", 5},
    {"NextNWithNoCountPrintsNothing", rrNextN, 0, 0, nullptr, "", 1},
    {"IgnoredFirstRecord", rrAllRecords, 0, 0,
     [](int, int, bool &, TRLRecordAction &a) {
       // An ignored record does not advance recNo, so the second record arrives as number 1 too;
       // counting the calls tells them apart.
       static int calls = 0;
       a = calls++ == 0 ? raIgnoreIt : raUseIt;
     },
     "1: D2 D3 D4 D5", 0},
    {"UseAndRetainThreeCopies", rrAllRecords, 0, 0,
     [](int recNo, int copyNo, bool &eof, TRLRecordAction &a) {
       // Copies 1 and 2 of record 1 are retained and copy 3 is used, which makes three D1. Ending
       // on record 3 stops the loop before it prints and leaves the data set there.
       if (recNo == 1 && copyNo < 3)
         a = raUseAndRetain;
       if (recNo > 2)
         eof = true;
     },
     "1: D1 D1 D1 D2", 3},
    {"BlankAndRetainPrintsABlankPass", rrAllRecords, 0, 0,
     [](int recNo, int copyNo, bool &eof, TRLRecordAction &a) {
       static int calls = 0;
       // The blank pass logs as _ and keeps the record, which comes again under number 1. The call
       // count lets that second call use it.
       if (recNo == 1 && calls++ == 0)
         a = raBlankAndRetain;
       if (recNo > 1)
         eof = true;
       (void)copyNo;
     },
     "1: _ D1", 2},
};

class SkipperLoop : public ::testing::TestWithParam<LoopCase> {};

TEST_P(SkipperLoop, PrintsTheRecordsOfItsRange) {
  const LoopCase &c = GetParam();
  TPrepareHost h(200, 1000);
  TDataSource *src = h.Rows(5);
  h.report->SetDataSource(src);
  h.report->RecordRange = c.Range;
  h.report->RangeCount = c.RangeCount;
  // With PrintEmpty on, an empty range could still give a page, and the case with a count of 0
  // expects an empty log.
  h.report->PrintEmpty = false;
  h.Band(h.report, btDetail, 20, "D", src);
  std::vector<std::string> seen;
  // Calling an empty std::function throws, so the handler is attached only for cases that have
  // one.
  if (c.OnRecord)
    h.report->OnDataRecord.Set(
        "", [&](TObject *, int recNo, int copyNo, bool &eof, TRLRecordAction &action) {
          seen.push_back(std::to_string(recNo) + "." + std::to_string(copyNo));
          c.OnRecord(recNo, copyNo, eof, action);
        });
  for (int i = 0; i < c.StartAt; ++i)
    src->DataSet()->Next();
  ASSERT_TRUE(h.report->Prepare()) << h.report->PrepareErrorText;
  EXPECT_EQ(h.LogText(), c.Expected);
  TDataSet *set = src->DataSet();
  if (c.LeftOn == 0)
    EXPECT_TRUE(set->Eof());
  else
    EXPECT_EQ(set->FindField("K")->AsString(), std::to_string(c.LeftOn));
}

// gtest takes the case names as test names, so each must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Ranges, SkipperLoop, ::testing::ValuesIn(LoopCases),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST(SkipperData, CountersOfRetainedAndIgnoredRecords) {
  TPrepareHost h(200, 1000);
  TDataSource *src = h.Rows(4);
  h.report->SetDataSource(src);
  h.Band(h.report, btDetail, 20, "D", src);
  std::vector<std::string> seen;
  h.report->OnDataRecord.Set(
      "", [&](TObject *, int recNo, int copyNo, bool &, TRLRecordAction &action) {
        // The event comes once more after the last record, when there is no field to read; that
        // call gives the entry eof:4.1.
        std::string k = src->DataSet()->Eof() ? "eof" : src->DataSet()->FindField("K")->AsString();
        seen.push_back(k + ":" + std::to_string(recNo) + "." + std::to_string(copyNo));
        if (k == "1")
          action = raIgnoreIt;
        else if (k == "2" && copyNo < 2)
          action = raUseAndRetain;
      });
  ASSERT_TRUE(h.report->Prepare());
  // Skipped records do not count; a retained record keeps its number.
  EXPECT_EQ(seen,
            (std::vector<std::string>{"1:1.1", "2:1.1", "2:1.2", "3:2.1", "4:3.1", "eof:4.1"}));
  EXPECT_EQ(h.LogText(), "1: D2 D2 D3 D4");
}

TEST(SkipperData, NeedDataSuppliesRecordsWithoutADataSource) {
  TPrepareHost h(200, 1000);
  h.Band(h.report, btDetail, 20, "D");
  int supplied = 0;
  // Calls 1 to 3 answer true and the fourth ends the loop. The band has no source, so its text
  // carries no number.
  h.report->OnNeedData.Set("", [&](TObject *, bool &more) { more = ++supplied <= 3; });
  ASSERT_TRUE(h.report->Prepare());
  EXPECT_EQ(h.LogText(), "1: D D D");
}

TEST(SkipperData, EmptyDataWithAndWithoutPrintEmpty) {
  for (bool printEmpty : {true, false})
    for (bool withFooter : {true, false}) {
      SCOPED_TRACE(std::to_string(printEmpty) + std::to_string(withFooter));
      TPrepareHost h;
      TDataSource *src = h.Rows(0);
      h.report->SetDataSource(src);
      h.report->PrintEmpty = printEmpty;
      h.Band(h.report, btHeader, 20, "H");
      if (withFooter)
        h.Band(h.report, btSummary, 20, "S");
      h.Band(h.report, btDetail, 20, "D", src);
      ASSERT_TRUE(h.report->Prepare());
      // A summary band prints even when there are no records and PrintEmpty is off; only without
      // both is there no page at all. The detail band is absent from each result.
      const char *expected =
          printEmpty ? (withFooter ? "1: H S" : "1: H") : (withFooter ? "1: H S" : "");
      EXPECT_EQ(h.LogText(), expected);
      EXPECT_EQ(h.report->Pages()->PageCount(), printEmpty || withFooter ? 1 : 0);
    }
}

struct GroupCase {
  const char *Name;
  std::vector<std::string> Rows; // "G|H"
  std::function<void(TRLGroup &)> Setup;
  const char *Expected;
};

// GH opens and GF closes a group, so a change of key prints GF before the next GH, and the end of
// the data closes the last group. In the last case G stays the same, yet the event breaks before
// each new record.
const GroupCase GroupCases[] = {
    {"OneField",
     {"A", "A", "B", "C", "C"},
     [](TRLGroup &g) { g.SetDataFields("G"); },
     "1: GH D1 D2 GF GH D3 GF GH D4 D5 GF"},
    // ("1","23") and ("12","3") read the same joined, but they are two groups.
    {"SeveralFieldsCompareFieldByField",
     {"1|23", "12|3", "12|3"},
     [](TRLGroup &g) { g.SetDataFields("G;H"); },
     "1: GH D1 GF GH D2 D3 GF"},
    {"BreakEventOnEveryRecord",
     {"A", "A", "A"},
     [](TRLGroup &g) { g.OnGetBreak.Set("", [](TObject *, bool &b) { b = true; }); },
     "1: GH D1 GF GH D2 GF GH D3 GF"},
};

class GroupBreaks : public ::testing::TestWithParam<GroupCase> {};

TEST_P(GroupBreaks, EachRunOfAKeyIsOneGroup) {
  const GroupCase &c = GetParam();
  TPrepareHost h(200, 1000);
  TDataSource *src = h.Rows(0, c.Rows);
  h.report->SetDataSource(src);
  TRLGroup *g = h.Group(h.report, "G1");
  c.Setup(*g);
  h.Band(g, btHeader, 20, "GH");
  h.Band(g, btDetail, 20, "D", src);
  h.Band(g, btSummary, 20, "GF");
  ASSERT_TRUE(h.report->Prepare()) << h.report->PrepareErrorText;
  EXPECT_EQ(h.LogText(), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Keys, GroupBreaks, ::testing::ValuesIn(GroupCases),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST(GroupKeys, KeyTextAndTheMissingFieldError) {
  TPrepareHost h(200, 1000);
  TDataSource *src = h.Rows(0, {"1|23"});
  h.report->SetDataSource(src);
  TRLGroup *g = h.Group(h.report, "G1");
  g->SetDataFields("G;;H");
  // Empty names between separators are skipped and the texts are joined with nothing between them:
  // "1" and "23" give "123".
  EXPECT_EQ(g->GetBreakKey(), "123");
  g->SetDataFormula("x");
  // A group breaks by fields or by a formula, not both: setting one clears the other.
  EXPECT_EQ(g->DataFields(), "");
  // The unknown name is accepted here and comes out as an error when the report is prepared.
  g->SetDataFields("G;NOPE");
  EXPECT_EQ(g->DataFormula(), "");
  h.Band(g, btDetail, 20, "D", src);
  EXPECT_FALSE(h.report->Prepare());
  EXPECT_NE(h.report->PrepareErrorText.find("G1.DataField \"NOPE\""), std::string::npos)
      << h.report->PrepareErrorText;
  EXPECT_EQ(h.report->ReportState, rsAbout);
}

TEST(GroupKeys, ADisabledGroupBreaksWithItsEnclosingGroup) {
  TPrepareHost h(200, 1000);
  TDataSource *src = h.Rows(0, {"A|1", "A|2", "B|2"});
  h.report->SetDataSource(src);
  TRLGroup *outer = h.Group(h.report, "G1");
  outer->SetDataFields("G");
  TRLGroup *inner = h.Group(outer, "G2");
  inner->SetDataFields("H");
  // H changes from 1 to 2 between the first two records without a break, because the group is
  // disabled. Its detail band still prints, and OS comes where G changes and at the end.
  inner->SetEnabled(false);
  h.Band(inner, btDetail, 20, "D", src);
  h.Band(outer, btSummary, 20, "OS");
  ASSERT_TRUE(h.report->Prepare()) << h.report->PrepareErrorText;
  EXPECT_EQ(h.LogText(), "1: D1 D2 OS D3 OS");
}

TEST(SubDetails, RunTheirOwnLoopForEveryMasterRecord) {
  TPrepareHost h(200, 1000);
  TDataSource *master = h.Rows(2);
  h.report->SetDataSource(master);
  h.Band(h.report, btDetail, 20, "M", master);
  // These three records start again at S1 for each master record. They do not add to the report's
  // own DetailCount, which counts the two masters.
  TDataSource *detail = h.Rows(3);
  TRLSubDetail *sub = h.SubDetail(h.report, "Sub1", detail);
  h.Band(sub, btHeader, 20, "SH");
  h.Band(sub, btDetail, 20, "S", detail);
  ASSERT_TRUE(h.report->Prepare()) << h.report->PrepareErrorText;
  EXPECT_EQ(h.LogText(), "1: M1 SH S1 S2 S3 M2 SH S1 S2 S3");
  EXPECT_EQ(h.report->DetailCount, 2);
}

TEST(SkipperData, ASummaryFormulaAfterTheLastRecordSeesNoRecord) {
  TPrepareHost h(200, 1000);
  TDataSource *src = h.Rows(3);
  h.report->SetDataSource(src);
  auto *parser = new TRLExpressionParser(h.form.get());
  h.report->SetExpressionParser(parser);
  h.Band(h.report, btDetail, 20, "D", src);
  TRLBand *summary = h.Band(h.report, btSummary, 20, "S");
  auto *text = new TRLDBText(h.form.get());
  text->SetParent(summary);
  text->SetDataSource(src);
  text->SetDataFormula("K * 10");
  ASSERT_TRUE(h.report->Prepare()) << h.report->PrepareErrorText;
  auto pages = TPrepareHost::PageTexts(*h.report->Pages());
  ASSERT_EQ(pages.size(), 1u);
  // The data set stands after its end: the formula's text is empty.
  EXPECT_EQ(pages[0], (std::vector<std::string>{"D1", "D2", "D3", "S", ""}));
  // On a record the same formula reads the field.
  h.report->ReportState = rsWriting;
  src->DataSet()->First();
  EXPECT_EQ(text->BuildCaption(), "10");
  h.report->ReportState = rsAbout;
}

} // namespace
