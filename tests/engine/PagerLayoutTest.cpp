// Which bands land on which page: headers, titles, column headers and footers
// around details, summaries, page completion, band and detail limits, groups
// with forced new pages and a band taller than the page, on 200 x 300 pages;
// bands that do not fit where they start never cross the footer row.
#include <algorithm>
#include <functional>

#include "pagemodel/RLMetaVCL.h"
#include "tests/engine/PrepareTestTools.h"

namespace {

struct PagerCase {
  const char *Name;
  std::function<void(TPrepareHost &)> Build;
  const char *Expected;
};

void Details(TPrepareHost &h, int rows, int height = 30, TRLCustomPager *pager = nullptr) {
  TDataSource *src = h.Rows(rows);
  h.report->SetDataSource(src);
  h.Band(pager ? pager : h.report, btDetail, height, "D", src);
}

// A group on G over records of the given groups: a header, then details.
TRLGroup *GroupOfRows(TPrepareHost &h, const std::vector<std::string> &groups, int height,
                      int headerHeight = 20) {
  TDataSource *src = h.Rows(0, groups);
  h.report->SetDataSource(src);
  TRLGroup *g = h.Group(h.report, "G1");
  g->SetDataFields("G");
  h.Band(g, btHeader, headerHeight, "GH");
  h.Band(g, btDetail, height, "D", src);
  return g;
}

const PagerCase PagerCases[] = {
    {"TitleOnFirstPageHeaderAndFooterOnEvery",
     [](TPrepareHost &h) {
       h.Band(h.report, btHeader, 20, "H");
       h.Band(h.report, btTitle, 40, "T");
       h.Band(h.report, btFooter, 20, "F");
       Details(h, 12);
     },
     // 300 - 20 footer = 280: page 1 holds 7 details below 60, page 2 the rest.
     "1: H T D1 D2 D3 D4 D5 D6 D7 F / 2: H D8 D9 D10 D11 D12 F"},
    {"ColumnHeaderAndFooterOnEveryPageSummaryOnceAtTheEnd",
     [](TPrepareHost &h) {
       h.Band(h.report, btColumnHeader, 20, "CH");
       h.Band(h.report, btColumnFooter, 20, "CF");
       h.Band(h.report, btSummary, 40, "S");
       Details(h, 10, 40);
     },
     // details stop at 280 (column footer): 6 a page; the summary fits below the 10th.
     "1: CH D1 D2 D3 D4 D5 D6 CF / 2: CH D7 D8 D9 D10 CF S"},
    {"SummaryThatDoesNotFitGoesToANewPage",
     [](TPrepareHost &h) {
       h.Band(h.report, btSummary, 60, "S");
       Details(h, 9, 30);
     },
     // nine details end at 270; the summary needs 60 of the 30 left.
     "1: D1 D2 D3 D4 D5 D6 D7 D8 D9 / 2: S"},
    {"MaxBandsBreaksBeforeTheNextDetail",
     [](TPrepareHost &h) {
       h.report->MaxBands = 3;
       Details(h, 7, 20);
     },
     "1: D1 D2 D3 / 2: D4 D5 D6 / 3: D7"},
    {"MaxBandsCompletionFillsTheLastPage",
     [](TPrepareHost &h) {
       h.report->MaxBands = 4;
       Details(h, 6, 20);
       static_cast<TRLBand *>(h.form->FindComponent("D"))->Completion = ctMaxBands;
     },
     "1: D1 D2 D3 D4 / 2: D5 D6 _ _"},
    {"FullPageCompletionStopsWhereTheNextBandWouldNotFit",
     [](TPrepareHost &h) {
       h.Band(h.report, btFooter, 5, "F");
       Details(h, 9, 20);
       static_cast<TRLBand *>(h.form->FindComponent("D"))->Completion = ctFullPage;
     },
     // 9 details end at 180; the limit is 295: 115 left, 5 blank bands (100 < 115).
     "1: D1 D2 D3 D4 D5 D6 D7 D8 D9 _ _ _ _ _ F"},
    {"MinBandsCompletionNeverBreaksThePage",
     [](TPrepareHost &h) {
       h.report->MinBands = 20;
       Details(h, 2, 100);
       static_cast<TRLBand *>(h.form->FindComponent("D"))->Completion = ctMinBands;
     },
     "1: D1 D2 _"},
    {"CompletionWithABandOfNoHeightStops",
     [](TPrepareHost &h) {
       h.report->MaxBands = 5;
       Details(h, 1, 0);
       static_cast<TRLBand *>(h.form->FindComponent("D"))->Completion = ctMaxBands;
     },
     "1: D1"},
    {"BandTallerThanThePageIsCutAcrossPages",
     [](TPrepareHost &h) {
       h.Band(h.report, btHeader, 20, "H");
       Details(h, 2, 400);
     },
     // D1 ends on page 2 at 140; D2 fits no page and goes on from there.
     "1: H / 2: H D1 / 3: H D2"},
    {"PageBreakingAfterPrintMovesTheNextDetail",
     [](TPrepareHost &h) {
       Details(h, 3, 20);
       static_cast<TRLBand *>(h.form->FindComponent("D"))->PageBreaking = pbAfterPrint;
     },
     "1: D1 / 2: D2 / 3: D3"},
    {"GroupsWithNewPageBeforeEachGroup",
     [](TPrepareHost &h) {
       h.Band(h.report, btHeader, 20, "H");
       TRLGroup *g = GroupOfRows(h, {"A", "A", "B", "B", "B", "C"}, 20);
       g->PageBreaking = pbBeforePrint;
       h.Band(g, btSummary, 20, "GS");
     },
     "1: H GH D1 D2 GS / 2: H GH D3 D4 D5 GS / 3: H GH D6 GS"},
    {"GroupHeadersRepeatAtTheTopOfTheNextPage",
     [](TPrepareHost &h) {
       GroupOfRows(h, {"A", "A", "A", "A", "A", "A", "A", "A"}, 50);
     },
     "1: GH D1 D2 D3 D4 D5 / 2: GH D6 D7 D8"},
    {"IntegralGroupMovesWholeToTheNextPage",
     [](TPrepareHost &h) {
       GroupOfRows(h, {"A", "A", "A", "B", "B", "B"}, 50)->SetIntegralHeight(true);
     },
     // Group B's header and first two details move with its third detail.
     "1: GH D1 D2 D3 GH D4 D5 / 2: D6"},
};

class PagerLayout : public ::testing::TestWithParam<PagerCase> {};

TEST_P(PagerLayout, BandsLandOnTheirPages) {
  TPrepareHost h;
  GetParam().Build(h);
  ASSERT_TRUE(h.report->Prepare()) << h.report->PrepareErrorText;
  EXPECT_EQ(h.LogText(), GetParam().Expected);
  EXPECT_EQ(h.report->Pages()->PageCount(), static_cast<int>(h.Log.size()));
}

INSTANTIATE_TEST_SUITE_P(Pages, PagerLayout, ::testing::ValuesIn(PagerCases),
                         [](const auto &info) { return std::string(info.param.Name); });

// The pages the writers read hold the same bands as the log says.
TEST(PagerOutput, PagesHoldTheTextsOfTheirBands) {
  TPrepareHost h;
  h.Band(h.report, btHeader, 20, "H");
  h.Band(h.report, btFooter, 20, "F");
  Details(h, 10);
  ASSERT_TRUE(h.report->Prepare());
  auto pages = TPrepareHost::PageTexts(*h.report->Pages());
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0],
            (std::vector<std::string>{"H", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "D8", "F"}));
  EXPECT_EQ(pages[1], (std::vector<std::string>{"H", "D9", "D10", "F"}));
}

// Bands that do not fit where they start, on pages whose footer row is fixed:
// each page lists its texts as "Text@Top" from the top down.
struct PageRowCase {
  const char *Name;
  int PageHeight;
  std::function<void(TPrepareHost &)> Build;
  const char *Expected;
};

// A page header and a page footer of 20 around the bands a case adds.
void HeaderAndFooter(TPrepareHost &h) {
  h.Band(h.report, btHeader, 20, "H");
  h.Band(h.report, btFooter, 20, "F");
}

const PageRowCase PageRowCases[] = {
    {"AGroupStartingNearTheFootBreaksBeforeItsFirstDetail", 300,
     [](TPrepareHost &h) {
       HeaderAndFooter(h);
       GroupOfRows(h, {"A", "A", "B"}, 100);
     },
     // Group B's detail needs 100 of the 40 left below 240: the group starts
     // on the next page, its header with it.
     "1: H@0 GH@20 D1@40 D2@140 F@280 / 2: H@0 GH@20 D3@40 F@280"},
    {"AGroupHeaderThatFitsANewPageGoesThereWhole", 300,
     [](TPrepareHost &h) {
       HeaderAndFooter(h);
       GroupOfRows(h, {"A", "A", "B"}, 20, 150);
     },
     "1: H@0 GH@20 D1@170 D2@190 F@280 / 2: H@0 GH@20 D3@170 F@280"},
    {"ASubDetailStartingNearTheFootBreaksBeforeItsFirstDetail", 300,
     [](TPrepareHost &h) {
       HeaderAndFooter(h);
       TDataSource *master = h.Rows(2);
       h.report->SetDataSource(master);
       h.Band(h.report, btDetail, 60, "M", master);
       TDataSource *detail = h.Rows(1);
       TRLSubDetail *sub = h.SubDetail(h.report, "Sub1", detail);
       h.Band(sub, btHeader, 20, "SH");
       h.Band(sub, btDetail, 100, "S", detail);
     },
     "1: H@0 M1@20 SH@80 S1@100 M2@200 F@280 / 2: H@0 SH@20 S1@40 F@280"},
    {"ADetailAfterATallTitleGoesToTheNextPage", 1100,
     [](TPrepareHost &h) {
       HeaderAndFooter(h);
       h.Band(h.report, btTitle, 980, "T");
       Details(h, 2, 100);
     },
     "1: H@0 T@20 F@1080 / 2: H@0 D1@20 D2@120 F@1080"},
    {"AnIntegralBandTallerThanThePageIsCutAcrossPages", 1000,
     [](TPrepareHost &h) {
       HeaderAndFooter(h);
       Details(h, 1, 1200);
       auto *label = new TRLLabel(h.form.get());
       label->SetParent(static_cast<TRLBand *>(h.form->FindComponent("D")));
       label->SetTop(1100);
       label->SetCaption("L");
     },
     // 960 rows of the band on page 1, the other 240 below the header of page 2.
     "1: H@0 D1@20 F@980 / 2: H@0 L@160 F@980"},
};

class PageRows : public ::testing::TestWithParam<PageRowCase> {};

TEST_P(PageRows, NoBandCrossesTheFooterRow) {
  TPrepareHost h(200, GetParam().PageHeight);
  GetParam().Build(h);
  ASSERT_TRUE(h.report->Prepare()) << h.report->PrepareErrorText;
  int footerRow = GetParam().PageHeight - 20;
  TRLGraphicStorage &pages = *h.report->Pages();
  std::string layout;
  for (int i = 0; i < pages.PageCount(); ++i) {
    TRLGraphicSurface *page = pages.Pages(i);
    std::vector<std::pair<int, std::string>> texts;
    for (int j = 0; j < page->ObjectCount(); ++j) {
      TRect r = RLMetaVCL::MetaRectToRect(page->Objects(j)->BoundsRect);
      if (auto *t = dynamic_cast<TRLTextObject *>(page->Objects(j)))
        texts.emplace_back(r.Top, t->DisplayText());
      // Every band writes its slice through a clip of its place: only the
      // footer's lies below the footer row.
      if (dynamic_cast<TRLSetClipRectObject *>(page->Objects(j))) {
        EXPECT_TRUE(r.Bottom <= footerRow || (r.Top == footerRow && r.Bottom <= page->Height))
            << "page " << i + 1 << " " << r;
      }
    }
    std::stable_sort(texts.begin(), texts.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    layout += (i ? " / " : "") + std::to_string(i + 1) + ":";
    for (const auto &[top, text] : texts)
      layout += " " + text + "@" + std::to_string(top);
  }
  EXPECT_EQ(layout, GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Pages, PageRows, ::testing::ValuesIn(PageRowCases),
                         [](const auto &info) { return std::string(info.param.Name); });

} // namespace
