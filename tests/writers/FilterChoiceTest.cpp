// The filter framework's bookkeeping: the list of live filters, the selected
// filter, page selections, the choice of a save filter by the file name, and
// which filter the unit's page driver runs.
#include <gtest/gtest.h>

#include "writers/RLFilters.h"

namespace {

// A filter that writes nothing; only its identity matters here.
template <class Base> class TQuietFilter : public Base {
public:
  using Base::Base;
  void InternalBeginDoc() override {}
  void InternalEndDoc() override {}
  void InternalNewPage() override {}
  void InternalDrawPage(TRLGraphicSurface *) override {}
};
using TQuietSaveFilter = TQuietFilter<TRLCustomSaveFilter>;
using TQuietPrintFilter = TQuietFilter<TRLCustomPrintFilter>;

TQuietSaveFilter *SaveFilter(TComponent *owner, const char *name, const char *ext) {
  auto *filter = new TQuietSaveFilter(owner);
  filter->SetName(name);
  filter->DefaultExt = ext;
  return filter;
}

TEST(FilterSelection, PageInSelection) {
  struct Case {
    const char *selection;
    const char *pages; // the pages of 1 to 20 that it selects, as "1,3,5"
  } cases[] = {
      {"", "1-20"},     {"  \t", "1-20"}, {"1;3;5-12", "1,3,5-12"},
      {" 7 ", "7"},     {"7 ; 9", "7,9"}, {"5-3", ""},
      {"x", ""},        {"-3", "1-3"},    {"2-", ""},
      {";", ""},        {";;4", "4"},     {"18-30", "18-20"},
      {"2-4-6", ""}, // "4-6" is no number
      {"3 - 4", "3-4"}, {"0;20", "20"},
  };
  for (const auto &c : cases) {
    std::string got;
    int runStart = 0;
    auto close = [&](int last) {
      if (!got.empty())
        got += ",";
      got += std::to_string(runStart);
      if (last > runStart) {
        got += '-';
        got += std::to_string(last);
      }
    };
    for (int page = 1; page <= 21; ++page) {
      bool in = page <= 20 && RLFilters::PageInSelection(page, c.selection);
      if (in && !runStart)
        runStart = page;
      if (!in && runStart) {
        close(page - 1);
        runStart = 0;
      }
    }
    EXPECT_EQ(got, c.pages) << '"' << c.selection << '"';
  }
  // the empty lower bound reads as -1
  EXPECT_TRUE(RLFilters::PageInSelection(-1, "-3"));
  EXPECT_FALSE(RLFilters::PageInSelection(-2, "-3"));
}

TEST(FilterSelection, SaveFilterByFileName) {
  TComponent owner(nullptr);
  new TQuietPrintFilter(&owner); // a printing filter is never chosen
  auto *pdf = SaveFilter(&owner, "Pdf", ".pdf");
  auto *xlsFirst = SaveFilter(&owner, "XlsFirst", "xls");
  SaveFilter(&owner, "XlsSecond", ".XLS");
  auto *html = SaveFilter(&owner, "Html", "htm");
  auto *accented = SaveFilter(&owner, "Accented", ".\xe9t\xe9");
  struct Case {
    const char *fileName;
    TRLCustomSaveFilter *expected;
  } cases[] = {
      {"T123.pdf", pdf},
      {"T123.PDF", pdf},
      {"/tmp/out/T1.Pdf", pdf},
      {".pdf", pdf},
      {"T1.xls", xlsFirst},
      {"a.pdf.xls", xlsFirst},
      {"T1.htm", html},
      {"T1.html", nullptr},
      {"T1.\xc9T\xc9", accented},
      {"T1.rtf", nullptr},
      {"T1", nullptr},
      {"T1.", nullptr},
      {"reports.pdf/T1", nullptr}, // a folder's dot is no extension
      {"C:\\out.pdf\\T1", nullptr},
      {"", nullptr},
  };
  for (const auto &c : cases)
    EXPECT_EQ(RLFilters::SaveFilterByFileName(c.fileName), c.expected) << c.fileName;

  // without an extension, only a filter whose extension is empty matches
  auto *plain = SaveFilter(&owner, "Plain", "");
  EXPECT_EQ(RLFilters::SaveFilterByFileName("T1"), plain);
  EXPECT_EQ(RLFilters::SaveFilterByFileName("reports.pdf/T1"), plain);
  EXPECT_EQ(RLFilters::SaveFilterByFileName("T1."), nullptr);
  // the first live one wins; when it goes, the next one does
  pdf->Free();
  auto *laterPdf = SaveFilter(&owner, "LaterPdf", "pdf");
  EXPECT_EQ(RLFilters::SaveFilterByFileName("T1.pdf"), laterPdf);
}

TEST(FilterSelection, LiveFiltersAndTheSelectedOne) {
  const size_t before = RLFilters::ActiveFilters().size();
  TComponent owner(nullptr);
  auto *a = SaveFilter(&owner, "A", "a");
  auto *b = new TQuietPrintFilter(&owner);
  auto *c = SaveFilter(nullptr, "C", "c");
  const auto &live = RLFilters::ActiveFilters();
  ASSERT_EQ(live.size(), before + 3);
  EXPECT_EQ(std::vector<TRLCustomFilter *>(live.end() - 3, live.end()),
            (std::vector<TRLCustomFilter *>{a, b, c}));

  RLFilters::SelectedFilter = b;
  a->Free();
  EXPECT_EQ(RLFilters::SelectedFilter, b);
  b->Free();
  EXPECT_EQ(RLFilters::SelectedFilter, nullptr);
  EXPECT_EQ(live.size(), before + 1);
  EXPECT_EQ(live.back(), c);
  c->Free();
  EXPECT_EQ(live.size(), before);
}

TEST(FilterSelection, DisplayNames) {
  TComponent owner(nullptr);
  auto *filter = SaveFilter(&owner, "PdfWriter", "pdf");
  EXPECT_EQ(filter->GetDisplayName(), "PdfWriter");
  EXPECT_EQ(filter->GetDisplayLabel(), "PdfWriter");
  EXPECT_FALSE(filter->DisplayNameStored());
  filter->SetDisplayName("Adobe PDF");
  EXPECT_EQ(filter->GetDisplayLabel(), "Adobe PDF");
  EXPECT_TRUE(filter->DisplayNameStored());
}

TEST(FilterSelection, PrintOptionDefaults) {
  TQuietPrintFilter filter(nullptr);
  EXPECT_EQ(filter.GetOptionsLabel(), "");
  EXPECT_EQ(filter.GetOptions(), nullptr);
  filter.SetOptionIndex(3);
  EXPECT_EQ(filter.GetOptionIndex(), -1);
}

} // namespace
