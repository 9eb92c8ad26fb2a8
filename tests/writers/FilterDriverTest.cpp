// The page driver: which pages a filter is given and in which order, with
// ranges, selections, parity, copies, cancel and failures, checked through a
// writer that logs every call it receives.
#include <gtest/gtest.h>

#include <climits>
#include <unistd.h>

#include "pagemodel/RLMetaFile.h"
#include "pagemodel/RLPrinters.h"
#include "tests/TestTools.h"
#include "writers/RLFilters.h"
#include "writers/RLHTMLFilter.h"
#include "writers/RLPDFFilter.h"
#include "writers/RLRichFilter.h"
#include "writers/RLXLSFilter.h"

namespace {

// Logs "begin", "draw(n)", "new" and "end"; cancels like a click on the
// progress window's button while page CancelAt is written, and fails while
// page RaiseAt is written or, with RaiseAtEnd, while the document is ended.
class TRecordingFilter : public TRLCustomSaveFilter {
public:
  using TRLCustomSaveFilter::TRLCustomSaveFilter;

  void InternalBeginDoc() override {
    Log += "begin";
    LinkedWhileWriting = Pages() != nullptr;
    if (Progress())
      ProgressMax = Progress()->Max;
  }
  void InternalEndDoc() override {
    Log += " end";
    if (RaiseAtEnd)
      throw EWriteError("cannot close the document");
  }
  void InternalNewPage() override { Log += " new"; }
  void InternalDrawPage(TRLGraphicSurface *page) override {
    int n = page->PageIndex() + 1;
    Log += " draw(" + std::to_string(n) + ")";
    if (n == CancelAt) {
      if (Progress())
        Progress()->RequestCancel();
      else
        CancelFiltering();
    }
    if (n == RaiseAt)
      throw EWriteError("cannot write page " + std::to_string(n));
  }

  std::string Log;
  int CancelAt = 0, RaiseAt = 0;
  bool RaiseAtEnd = false;
  bool LinkedWhileWriting = false;
  int ProgressMax = -1;
};

// A storage of Count empty pages, kept alive by the owner's link.
TRLGraphicStorage *Storage(TComponent *owner, int count) {
  auto *storage = new TRLGraphicStorage(owner);
  for (int i = 0; i < count; ++i)
    storage->Add(new TRLGraphicSurface());
  return storage;
}

TEST(FilterDriver, PagesWrittenInOrder) {
  const std::string all10 =
      "begin draw(1) new draw(2) new draw(3) new draw(4) new draw(5) new draw(6) new draw(7) "
      "new draw(8) new draw(9) new draw(10) end";
  // Fields left out keep their defaults: all pages, no selection or parity,
  // one copy, no cancel and no failure.
  struct Case {
    int pageCount, first = 1, last = -1;
    const char *selection = "";
    int oddEven = 0, copies = 1, cancelAt = 0, raiseAt = 0;
    std::string log;
    const char *error = "";
  } cases[] = {
      // ranges
      {.pageCount = 0, .last = INT_MAX, .log = "begin end"},
      {.pageCount = 10, .last = INT_MAX, .log = all10},
      {.pageCount = 10, .log = all10},
      {.pageCount = 10, .last = 10, .log = all10},
      {.pageCount = 3, .first = 2, .last = 3, .log = "begin draw(2) new draw(3) end"},
      {.pageCount = 3, .first = 3, .last = 2, .log = "begin end"},
      {.pageCount = 3, .first = 0, .log = "begin end"},
      {.pageCount = 3, .first = -5, .log = "begin end"},
      // selections
      {.pageCount = 20,
       .selection = "1;3;5-12",
       .log = "begin draw(1) new draw(3) new draw(5) new draw(6) new draw(7) new draw(8) new "
              "draw(9) new draw(10) new draw(11) new draw(12) end"},
      {.pageCount = 20, .selection = "  7 ", .log = "begin draw(7) end"},
      {.pageCount = 20, .selection = "5-3", .log = "begin end"},
      {.pageCount = 20, .selection = "-3", .log = "begin draw(1) new draw(2) new draw(3) end"},
      {.pageCount = 20, .selection = ";", .log = "begin end"},
      {.pageCount = 20, .last = 4, .selection = "3-30", .log = "begin draw(3) new draw(4) end"},
      // page 0 is selected by "-3" but does not exist: the copy ends there
      {.pageCount = 5, .first = 0, .selection = "-3", .log = "begin end"},
      // parity; no break before the first written page
      {.pageCount = 5, .oddEven = 1, .log = "begin draw(1) new draw(3) new draw(5) end"},
      {.pageCount = 5, .oddEven = 2, .log = "begin draw(2) new draw(4) end"},
      {.pageCount = 5, .first = 2, .oddEven = 1, .log = "begin draw(3) new draw(5) end"},
      {.pageCount = 5,
       .first = 0,
       .oddEven = 1,
       .log = "begin draw(1) new draw(3) new draw(5) end"},
      {.pageCount = 6, .selection = "2-5", .oddEven = 2, .log = "begin draw(2) new draw(4) end"},
      // copies
      {.pageCount = 2, .copies = 2, .log = "begin draw(1) new draw(2) new draw(1) new draw(2) end"},
      {.pageCount = 3,
       .first = 2,
       .last = 9,
       .oddEven = 1,
       .copies = 2,
       .log = "begin draw(3) new draw(3) end"},
      {.pageCount = 3, .first = 0, .copies = 3, .log = "begin end"},
      // cancel completes the page it came during and ends the document
      {.pageCount = 10, .cancelAt = 3, .log = "begin draw(1) new draw(2) new draw(3) end"},
      {.pageCount = 2, .copies = 2, .cancelAt = 2, .log = "begin draw(1) new draw(2) end"},
      {.pageCount = 10, .cancelAt = 10, .log = all10},
      // a failing writer still ends its document, and the failure goes on
      {.pageCount = 3,
       .raiseAt = 2,
       .log = "begin draw(1) new draw(2) end",
       .error = "cannot write page 2"},
      {.pageCount = 3,
       .copies = 2,
       .raiseAt = 1,
       .log = "begin draw(1) end",
       .error = "cannot write page 1"},
  };
  for (bool showProgress : {true, false}) {
    for (const auto &c : cases) {
      TComponent owner(nullptr);
      TRLGraphicStorage *storage = Storage(&owner, c.pageCount);
      TRecordingFilter filter(nullptr);
      filter.ShowProgress = showProgress;
      filter.UsePrinterCopies = c.copies != 1;
      RLPrinters::RLPrinter().SetCopies(c.copies);
      filter.CancelAt = c.cancelAt;
      filter.RaiseAt = c.raiseAt;
      std::string error;
      try {
        filter.FilterPages(storage, c.first, c.last, c.selection, c.oddEven);
      } catch (const EWriteError &e) {
        error = e.Message;
      }
      std::string where = std::to_string(c.pageCount) + " pages, " + std::to_string(c.first) +
                          ".." + std::to_string(c.last) + " '" + c.selection + "' parity " +
                          std::to_string(c.oddEven) + " copies " + std::to_string(c.copies) +
                          (showProgress ? " with progress" : "");
      EXPECT_EQ(filter.Log, c.log) << where;
      EXPECT_EQ(error, c.error) << where;
      EXPECT_EQ(filter.Canceled,
                c.cancelAt != 0 &&
                    c.log.find("draw(" + std::to_string(c.cancelAt) + ")") != std::string::npos)
          << where;
      EXPECT_TRUE(filter.LinkedWhileWriting) << where;
      EXPECT_EQ(filter.Pages(), nullptr) << where;
      EXPECT_EQ(filter.Progress(), nullptr) << where;
      if (showProgress) {
        int last = c.last == -1 || c.last > c.pageCount ? c.pageCount : c.last;
        EXPECT_EQ(filter.ProgressMax, std::max(0, (last - c.first + 1) * c.copies)) << where;
      }
    }
  }
  RLPrinters::RLPrinter().SetCopies(1);
}

TEST(FilterDriver, AFailureToEndTheDocumentDoesNotHideTheFirstFailure) {
  TComponent owner(nullptr);
  TRLGraphicStorage *storage = Storage(&owner, 3);
  struct Case {
    int raiseAt;
    const char *log, *error;
  } cases[] = {
      {.raiseAt = 2, .log = "begin draw(1) new draw(2) end", .error = "cannot write page 2"},
      {.raiseAt = 0,
       .log = "begin draw(1) new draw(2) new draw(3) end",
       .error = "cannot close the document"},
  };
  for (const auto &c : cases) {
    TRecordingFilter filter(nullptr);
    filter.RaiseAt = c.raiseAt;
    filter.RaiseAtEnd = true;
    try {
      filter.FilterPages(storage, 1, -1, "", 0);
      ADD_FAILURE() << "no error";
    } catch (const EWriteError &e) {
      EXPECT_EQ(e.Message, c.error);
    }
    EXPECT_EQ(filter.Log, c.log);
    EXPECT_EQ(filter.Progress(), nullptr);
  }
}

TEST(FilterDriver, APageThatCannotBeReadBackFailsTheRun) {
  TComponent owner(nullptr);
  // Seven pages: the first two have left the five-page cache for the page file.
  TRLGraphicStorage *storage = Storage(&owner, 7);
  ASSERT_FALSE(storage->TempFileName().empty());
  storage->FlushPages();
  ASSERT_EQ(truncate(storage->TempFileName().c_str(), 0), 0);
  TRecordingFilter filter(nullptr);
  std::string error;
  try {
    filter.FilterPages(storage, 1, -1, "", 0);
  } catch (const Exception &e) {
    error = e.Message;
  }
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(filter.Log, "begin end");
  // pages still in memory are written as before
  TRecordingFilter cached(nullptr);
  cached.FilterPages(storage, 3, -1, "", 0);
  EXPECT_EQ(cached.Log, "begin draw(3) new draw(4) new draw(5) new draw(6) new draw(7) end");
}

namespace {

// Draws texts alone, and notes for each page it is given how many objects it
// holds and, when asked, how many the storage's own page holds meanwhile.
class TTextsOnlyFilter : public TRecordingFilter {
public:
  using TRecordingFilter::TRecordingFilter;
  uint32_t ObjectKindsRead() const override {
    return RLMetaFile::ObjectKindBit(TRLTextObject::KindCode);
  }
  void InternalDrawPage(TRLGraphicSurface *page) override {
    TRecordingFilter::InternalDrawPage(page);
    Given.push_back(page->ObjectCount());
    if (AskStorage) {
      TRLGraphicSurface *own = Pages()->Pages(page->PageIndex());
      Stored.push_back(own == page ? -1 : own->ObjectCount());
    }
  }
  bool AskStorage = false;
  std::vector<int> Given, Stored;
};

} // namespace

// A writer of texts alone reads pages not in memory without their other
// objects; the storage, its cache and other readers still get whole pages.
TEST(FilterDriver, AWriterOfTextsAloneLeavesThePagesWhole) {
  TComponent owner(nullptr);
  auto *storage = new TRLGraphicStorage(&owner);
  for (int i = 0; i < 8; ++i) {
    auto *page = new TRLGraphicSurface();
    new TRLRectangleObject(page);
    auto *text = new TRLTextObject(page);
    text->Text = "page " + std::to_string(i + 1);
    new TRLLineObject(page);
    storage->Add(page);
  }
  auto expectWhole = [&] {
    for (int i = 0; i < storage->CachedPageCount(); ++i)
      EXPECT_FALSE(storage->CachedPage(i)->Partial()) << i;
    for (int i = 0; i < 8; ++i) {
      TRLGraphicSurface *page = storage->Pages(i);
      EXPECT_FALSE(page->Partial()) << i;
      EXPECT_EQ(page->ObjectCount(), 3) << i;
    }
  };
  // Pages 4 to 8 are in the cache, whole, and are given as they are.
  TTextsOnlyFilter filter(nullptr);
  filter.FilterPages(storage, 1, -1, "", 0);
  EXPECT_EQ(filter.Given, (std::vector<int>{1, 1, 1, 3, 3, 3, 3, 3}));
  expectWhole();
  // The page the storage hands out while a page read for the writer is
  // drawn is another, whole; the ones it caches so push the others out.
  TTextsOnlyFilter asking(nullptr);
  asking.AskStorage = true;
  asking.FilterPages(storage, 1, -1, "", 0);
  EXPECT_EQ(asking.Given, (std::vector<int>(8, 1)));
  EXPECT_EQ(asking.Stored, (std::vector<int>(8, 3)));
  expectWhole();
}

namespace {

// Each file writer with the name of its document.
struct TWriterCase {
  const char *Name;
  std::unique_ptr<TRLCustomSaveFilter> Filter;
};

std::vector<TWriterCase> EveryWriter() {
  std::vector<TWriterCase> cases;
  cases.push_back({"out.pdf", std::make_unique<TRLPDFFilter>(nullptr)});
  cases.push_back({"out.htm", std::make_unique<TRLHTMLFilter>(nullptr)});
  cases.push_back({"out.rtf", std::make_unique<TRLRichFilter>(nullptr)});
  cases.push_back({"out.xls", std::make_unique<TRLXLSFilter>(nullptr)});
  return cases;
}

} // namespace

// The framework's own failure (a page it cannot read back) reaches every
// writer while it ends the document: none leaves a document behind.
TEST(FilterDriver, NoWriterLeavesADocumentAfterAPageThatCannotBeReadBack) {
  namespace fs = std::filesystem;
  TestTools::TTempFolder dir;
  TComponent owner(nullptr);
  TRLGraphicStorage *storage = Storage(&owner, 7);
  storage->FlushPages();
  ASSERT_EQ(truncate(storage->TempFileName().c_str(), 0), 0);
  for (TWriterCase &c : EveryWriter()) {
    c.Filter->ShowProgress = false;
    c.Filter->FileName = (dir / c.Name).string();
    EXPECT_THROW(c.Filter->FilterPages(storage, 1, -1, "", 0), EReadError) << c.Name;
    EXPECT_FALSE(fs::exists(dir / c.Name)) << c.Name;
    // The same writer still writes the pages it can read.
    c.Filter->FilterPages(storage, 3, -1, "", 0);
    EXPECT_TRUE(fs::exists(dir / c.Name)) << c.Name;
  }
}

// A document name that leads to a device (a link to /dev/full, which refuses
// every write): each writer passes the write error on and removes neither the
// name nor the device, which are not files it made.
TEST(FilterDriver, NoWriterRemovesADeviceItCouldNotWriteTo) {
  namespace fs = std::filesystem;
  TestTools::TTempFolder dir;
  TComponent owner(nullptr);
  TRLGraphicStorage *storage = Storage(&owner, 3);
  for (TWriterCase &c : EveryWriter()) {
    fs::create_symlink("/dev/full", dir / c.Name);
    c.Filter->ShowProgress = false;
    c.Filter->FileName = (dir / c.Name).string();
    EXPECT_THROW(c.Filter->FilterPages(storage, 1, -1, "", 0), Exception) << c.Name;
    EXPECT_TRUE(fs::is_symlink(dir / c.Name)) << c.Name;
    EXPECT_TRUE(fs::is_character_file("/dev/full")) << c.Name;
  }
}

TEST(FilterDriver, ProgressIsSilent) {
  TComponent owner(nullptr);
  TRLGraphicStorage *storage = Storage(&owner, 4);
  TRecordingFilter filter(nullptr);
  testing::internal::CaptureStdout();
  filter.FilterPages(storage, 1, -1, "", 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(filter.ProgressMax, 4);
}

TEST(FilterDriver, TheUnitRoutineRunsTheGivenTheSelectedOrThePrintFilter) {
  TComponent owner(nullptr);
  TRLGraphicStorage *storage = Storage(&owner, 1);
  TRecordingFilter given(nullptr), selected(nullptr), fallback(nullptr);

  RLFilters::RegisterPrintFallback(nullptr);
  RLFilters::SelectedFilter = nullptr;
  try {
    RLFilters::FilterPages(storage, nullptr, 1, -1, "", 0);
    ADD_FAILURE() << "no error without a filter";
  } catch (const EPrinter &e) {
    EXPECT_EQ(e.Message, "Printer not found");
  }

  RLFilters::RegisterPrintFallback([&]() -> TRLCustomFilter * { return &fallback; });
  RLFilters::FilterPages(storage, nullptr, 1, -1, "", 0);
  RLFilters::SelectedFilter = &selected;
  RLFilters::FilterPages(storage, nullptr, 1, -1, "", 0);
  RLFilters::FilterPages(storage, &given, 1, -1, "", 0);
  EXPECT_EQ(fallback.Log, "begin draw(1) end");
  EXPECT_EQ(selected.Log, "begin draw(1) end");
  EXPECT_EQ(given.Log, "begin draw(1) end");
  RLFilters::SelectedFilter = nullptr;
  RLFilters::RegisterPrintFallback(nullptr);
}

TEST(FilterDriver, LinksToTheStorage) {
  TRecordingFilter filter(nullptr);
  // a storage that only the filter links goes with the filter's last unlink
  auto *storage = new TRLGraphicStorage(nullptr);
  filter.SetPages(storage);
  EXPECT_EQ(filter.Pages(), storage);
  filter.SetPages(storage);
  EXPECT_EQ(filter.Pages(), storage);
  filter.SetPages(nullptr);
  EXPECT_EQ(filter.Pages(), nullptr);

  // a storage freed while a filter holds it clears the filter's reference
  TComponent owner(nullptr);
  TRLGraphicStorage *kept = Storage(&owner, 1);
  filter.SetPages(kept);
  EXPECT_EQ(filter.Pages(), kept);
  kept->Free();
  EXPECT_EQ(filter.Pages(), nullptr);
}

} // namespace
