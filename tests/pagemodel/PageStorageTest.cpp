// The page storage: its cache of five pages, the temporary file that holds the
// rest, changed pages written again, damaged records, macros and shared links.
#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "PageTestTools.h"
#include "pagemodel/RLMetaFile.h"
#include "pagemodel/RLUtils.h"
#include "platform/system/Files.h"
#include "platform/system/Streams.h"
#include "tests/ChildProcess.h"
#include "tests/TestTools.h"

using namespace RLMetaFile;
using PageTest::StoragePtr;

namespace {

// A page whose content tells its number: its size and one text naming it.
TRLGraphicSurface *NumberedPage(int n, bool modified = true) {
  auto *page = new TRLGraphicSurface();
  page->Width = 100 + n;
  page->Height = 50;
  page->Macros().SetValues("PageNo", std::to_string(n + 1));
  auto *text = new TRLTextObject(page);
  text->Font.SetName(n % 2 ? "Arial" : "Courier New");
  text->Text = "page " + std::to_string(n);
  text->BoundsRect = MetaRect(0, n, 10, n + 10);
  page->Modified = modified;
  return page;
}

// A numbered page that also holds 100,000 bytes of text.
TRLGraphicSurface *BigPage(int n) {
  TRLGraphicSurface *page = NumberedPage(n);
  auto *filler = new TRLTextObject(page);
  filler->Text = std::string(100000, char('a' + n));
  return page;
}

void ExpectPage(TRLGraphicSurface *page, int n) {
  ASSERT_NE(page, nullptr) << n;
  EXPECT_EQ(page->PageIndex(), n);
  EXPECT_EQ(page->Width, 100 + n);
  ASSERT_EQ(page->ObjectCount(), 1) << n;
  auto *text = dynamic_cast<TRLTextObject *>(page->Objects(0));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Text, "page " + std::to_string(n));
  EXPECT_EQ(text->Font.Name(), n % 2 ? "Arial" : "Courier New");
  EXPECT_EQ(text->BoundsRect.Top, n);
  EXPECT_EQ(page->Macros().Values("PageNo"), std::to_string(n + 1));
}

} // namespace

TEST(PageStorage, CacheHoldsTheLastFivePages) {
  StoragePtr storage(new TRLGraphicStorage());
  for (int i = 0; i < 7; ++i)
    storage->Add(NumberedPage(i));
  ASSERT_EQ(storage->PageCount(), 7);
  ASSERT_EQ(storage->CachedPageCount(), 5);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(storage->CachedPage(i)->PageIndex(), i + 2);

  TRLGraphicSurface *cached = storage->CachedPage(0);
  EXPECT_EQ(storage->Pages(2), cached);      // a cached page comes back as it is
  EXPECT_EQ(storage->CachedPage(0), cached); // and does not get younger

  TRLGraphicSurface *first = storage->Pages(0);
  ExpectPage(first, 0);
  EXPECT_FALSE(first->Modified); // read back and not changed
  EXPECT_EQ(storage->CachedPageCount(), 5);
  EXPECT_EQ(storage->CachedPage(0)->PageIndex(), 3); // page 2 went out
  EXPECT_EQ(storage->CachedPage(4), first);
  ExpectPage(storage->Pages(2), 2);

  EXPECT_EQ(storage->Pages(-1), nullptr);
  EXPECT_EQ(storage->Pages(7), nullptr);
}

TEST(PageStorage, OnlyChangedPagesAreWrittenAgain) {
  StoragePtr storage(new TRLGraphicStorage());
  for (int i = 0; i < 6; ++i)
    storage->Add(NumberedPage(i));
  struct stat st;
  ASSERT_EQ(stat(storage->TempFileName().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Small records are gathered in memory until a flush writes them out.
  EXPECT_EQ(st.st_size, 0);
  storage->FlushPages();
  ASSERT_EQ(stat(storage->TempFileName().c_str(), &st), 0);
  int64_t grown = st.st_size;
  EXPECT_GT(grown, 0);
  // A page just added is what its record holds: neither the first one leaving
  // the cache nor another flush writes it again.
  storage->FlushPages();
  ASSERT_EQ(stat(storage->TempFileName().c_str(), &st), 0);
  EXPECT_EQ(st.st_size, grown);
  // Reading pages back and letting them go writes nothing.
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < 6; ++i)
      ExpectPage(storage->Pages(i), i);
  ASSERT_EQ(stat(storage->TempFileName().c_str(), &st), 0);
  EXPECT_EQ(st.st_size, grown);

  // A changed page is written when it leaves the cache, and reads back changed.
  TRLGraphicSurface *page = storage->Pages(0);
  page->FillRect(Rect(1, 1, 2, 2));
  for (int i = 1; i < 6; ++i)
    storage->Pages(i);
  EXPECT_EQ(storage->Pages(0)->ObjectCount(), 2);
  ASSERT_EQ(stat(storage->TempFileName().c_str(), &st), 0);
  EXPECT_GT(st.st_size, grown);
}

// A folder of its own, whose file events are watched from its making.
class TWatchedFolder {
public:
  struct TEvent {
    std::string name;
    uint32_t mask;
  };
  TWatchedFolder() {
    watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(inotify_add_watch(watch_, Path().c_str(), IN_CREATE | IN_OPEN | IN_CLOSE), 0);
  }
  ~TWatchedFolder() { close(watch_); }
  std::string Path() const { return folder_.Path().string(); }
  // The events since the last call.
  std::vector<TEvent> Events() {
    std::vector<TEvent> events;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = read(watch_, buffer, sizeof buffer)) > 0;)
      for (char *p = buffer; p < buffer + n;) {
        auto *event = reinterpret_cast<inotify_event *>(p);
        events.push_back({event->len ? event->name : "", event->mask});
        p += sizeof(inotify_event) + event->len;
      }
    return events;
  }

private:
  TestTools::TTempFolder folder_{"page-storage"};
  int watch_ = -1;
};

// The temporary file is opened once, when it is created, and kept open: it is
// never closed and opened again by name, so nothing put in its place in
// between (a link to another file, say) receives the pages.
TEST(PageStorage, TemporaryFileIsOpenedOnlyWhenCreated) {
  TWatchedFolder dir;
  std::string saved = RLUtils::TempDir;
  RLUtils::TempDir = dir.Path();
  StoragePtr storage(new TRLGraphicStorage());
  for (int i = 0; i < 7; ++i)
    storage->Add(NumberedPage(i));
  ExpectPage(storage->Pages(0), 0);
  EXPECT_EQ(std::filesystem::path(storage->TempFileName()).parent_path(), dir.Path());
  int opens = 0, closes = 0;
  for (const auto &event : dir.Events()) {
    opens += (event.mask & IN_OPEN) != 0;
    closes += (event.mask & IN_CLOSE) != 0;
  }
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(closes, 0);
  storage.reset();
  RLUtils::TempDir = saved;
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path())); // the file went with the storage
}

// The report benchmark keeps its pages in the temporary folder, as the
// server does, and writes nothing but its output in the current folder.
TEST(PageStorage, BenchmarkKeepsItsPagesInTheTemporaryFolder) {
  TWatchedFolder work, temp;
  std::string command = "cd '" + work.Path() + "' && TMPDIR='" + temp.Path() + "' '" +
                        VLX_BINARY_DIR + "/bench/table_report' 200 out.pdf 2>&1";
  FILE *run = popen(command.c_str(), "r");
  ASSERT_NE(run, nullptr);
  std::string output;
  char buf[256];
  while (size_t n = fread(buf, 1, sizeof buf, run))
    output.append(buf, n);
  ASSERT_EQ(pclose(run), 0) << output;
  auto created = [](TWatchedFolder &dir) {
    std::set<std::string> names;
    for (const auto &event : dir.Events())
      if (event.mask & IN_CREATE)
        names.insert(event.name.substr(0, 3) == "~fr" ? "~fr" : event.name);
    return names;
  };
  EXPECT_EQ(created(work), std::set<std::string>{"out.pdf"});
  EXPECT_EQ(created(temp).count("~fr"), 1u);
}

// Records reach the file about a megabyte at a time, and every record is in
// the file before one is read back; cleared records never reach it.
TEST(PageStorage, RecordsGoToTheFileInLargeWrites) {
  StoragePtr storage(new TRLGraphicStorage());
  auto fileSize = [&] {
    struct stat st;
    EXPECT_EQ(stat(storage->TempFileName().c_str(), &st), 0);
    return static_cast<int64_t>(st.st_size);
  };
  // The megabyte gathered goes out when the next page comes.
  for (int i = 0; i < 11; ++i)
    storage->Add(BigPage(i));
  EXPECT_EQ(fileSize(), 0);
  storage->Add(BigPage(11));
  int64_t first = fileSize();
  EXPECT_GT(first, 1100000);
  storage->Add(BigPage(12));
  EXPECT_EQ(fileSize(), first);
  // Pages 0 to 4 left the cache and lie in the file; once they have pushed
  // page 12, still gathered, out of the cache, it goes to the file first.
  for (int i : {0, 1, 2, 3, 4, 12}) {
    TRLGraphicSurface *page = storage->Pages(i);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->ObjectCount(), 2);
    EXPECT_EQ(dynamic_cast<TRLTextObject *>(page->Objects(0))->Text, "page " + std::to_string(i));
    EXPECT_EQ(dynamic_cast<TRLTextObject *>(page->Objects(1))->Text,
              std::string(100000, char('a' + i)));
  }
  EXPECT_GT(fileSize(), first);
  storage->Add(BigPage(13));
  storage->Clear();
  storage->FlushPages();
  EXPECT_EQ(fileSize(), 0);
  for (int i = 0; i < 6; ++i)
    storage->Add(NumberedPage(i));
  ExpectPage(storage->Pages(0), 0);
  EXPECT_GT(fileSize(), 0);
}

// Run in a child process by RefusedWritesRaise: past 256 KB the file system
// refuses to write the temporary file.
CHILD_TEST(PageStorage, RefusedWritesRaiseInChild) {
  signal(SIGXFSZ, SIG_IGN);
  rlimit limit{256 * 1024, 256 * 1024};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  // The write of a megabyte gathered fails the page that comes next, which
  // goes with the error.
  StoragePtr storage(new TRLGraphicStorage());
  int added = 0;
  try {
    for (; added < 20; ++added)
      storage->Add(BigPage(added));
    ADD_FAILURE() << "no error";
  } catch (const EWriteError &) {
  }
  EXPECT_EQ(added, 11);
  EXPECT_EQ(storage->PageCount(), 11);
  // Records still gathered fail the flush, and a read that needs them.
  StoragePtr few(new TRLGraphicStorage());
  for (int i = 0; i < 3; ++i)
    few->Add(BigPage(i));
  EXPECT_THROW(few->FlushPages(), EWriteError);
  for (int i = 3; i < 8; ++i)
    few->Add(NumberedPage(i));
  EXPECT_THROW(few->Pages(0), EWriteError);
}

TEST(PageStorage, RefusedWritesRaise) {
  EXPECT_TRUE(RunTestInChild("PageStorage.RefusedWritesRaiseInChild", CurrentEnvironment()));
}

TEST(PageStorage, UpdateWritesTheChangedPage) {
  StoragePtr storage(new TRLGraphicStorage());
  storage->Add(NumberedPage(0));
  TRLGraphicSurface *page = storage->Pages(0);
  page->Width = 999;
  storage->Update(page);
  EXPECT_FALSE(page->Modified);
  for (int i = 1; i <= 5; ++i)
    storage->Add(NumberedPage(i));
  EXPECT_EQ(storage->Pages(0)->Width, 999);
}

TEST(PageStorage, ManyPagesInAndOutOfOrder) {
  constexpr int Count = 2000;
  StoragePtr storage(new TRLGraphicStorage());
  for (int i = 0; i < Count; ++i) {
    storage->Add(NumberedPage(i));
    ASSERT_LE(storage->CachedPageCount(), MAXPAGECACHE);
  }
  for (int i = 0; i < Count; ++i)
    ExpectPage(storage->Pages(i), i);
  std::mt19937 random(7);
  for (int k = 0; k < Count; ++k) {
    int i = static_cast<int>(random() % Count);
    ExpectPage(storage->Pages(i), i);
    ASSERT_LE(storage->CachedPageCount(), MAXPAGECACHE);
  }
  for (int i = Count - 1; i >= 0; i -= 3)
    ExpectPage(storage->Pages(i), i);
}

TEST(PageStorage, PageHandedOutStaysValidForFiveMorePages) {
  StoragePtr storage(new TRLGraphicStorage());
  for (int i = 0; i < 20; ++i)
    storage->Add(NumberedPage(i));
  TRLGraphicSurface *page = storage->Pages(3);
  for (int i = 10; i < 14; ++i) {
    storage->Pages(i);
    ExpectPage(page, 3); // still in the cache
  }
  // A user may free a page early; it leaves the cache by itself.
  delete page;
  EXPECT_EQ(storage->CachedPageCount(), 4);
  ExpectPage(storage->Pages(3), 3);
}

// A reader of texts alone gets pages not in memory without their other
// objects; such a page never reaches the cache, so the page itself stays whole
// for everyone else.
TEST(PageStorage, PagesReadForTextsAloneStayOutOfTheCache) {
  StoragePtr storage(new TRLGraphicStorage());
  for (int i = 0; i < 8; ++i) {
    // A rectangle before the text and a line after it: the text is found
    // where it lies in the stream between records passed over.
    auto *page = new TRLGraphicSurface();
    page->Width = 100 + i;
    page->Height = 50;
    page->Macros().SetValues("PageNo", std::to_string(i + 1));
    auto *before = new TRLRectangleObject(page);
    before->BoundsRect = MetaRect(1, 2, 3, 4);
    auto *text = new TRLTextObject(page);
    text->Font.SetName(i % 2 ? "Arial" : "Courier New");
    text->Text = "page " + std::to_string(i);
    text->BoundsRect = MetaRect(0, i, 10, i + 10);
    new TRLLineObject(page);
    storage->Add(page);
  }
  const TRLObjectKinds texts = ObjectKindBit(TRLTextObject::KindCode);
  auto whole = [](TRLGraphicSurface *page, int n) {
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->Partial()) << n;
    EXPECT_EQ(page->PageIndex(), n);
    ASSERT_EQ(page->ObjectCount(), 3) << n;
    EXPECT_EQ(page->Objects(0)->Kind(), TRLRectangleObject::KindCode);
    EXPECT_EQ(page->Objects(0)->BoundsRect.Right, 3);
    EXPECT_EQ(page->Objects(1)->Kind(), TRLTextObject::KindCode);
    EXPECT_EQ(page->Objects(2)->Kind(), TRLLineObject::KindCode);
  };
  std::vector<TRLGraphicSurface *> cached;
  for (int i = 0; i < storage->CachedPageCount(); ++i)
    cached.push_back(storage->CachedPage(i));

  std::unique_ptr<TRLGraphicSurface> partial;
  TRLGraphicSurface *page = storage->PageOfKinds(0, texts, partial);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page, partial.get());
  EXPECT_TRUE(page->Partial());
  ExpectPage(page, 0); // its text alone, size, fonts and macros
  EXPECT_EQ(page->Storage(), storage.get());
  // The cache is as it was, and page 0 read from it is whole.
  ASSERT_EQ(storage->CachedPageCount(), 5);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(storage->CachedPage(i), cached[i]);
  // Nor can it be written back over the whole page.
  EXPECT_THROW(storage->Update(page), EInvalidOperation);
  TRLGraphicSurface *first = storage->Pages(0);
  EXPECT_NE(first, page);
  whole(first, 0);
  // A page in memory is handed out whole, and nothing is read for it.
  page = storage->PageOfKinds(0, texts, partial);
  EXPECT_EQ(page, first);
  EXPECT_EQ(partial, nullptr);
  // Every kind: the page itself, cached as Pages caches it.
  page = storage->PageOfKinds(1, AllObjectKinds, partial);
  EXPECT_EQ(partial, nullptr);
  whole(page, 1);
  EXPECT_EQ(storage->CachedPage(4), page);
  for (int i = 0; i < 8; ++i)
    whole(storage->Pages(i), i);
  // A page file holds the pages whole after partial reads.
  storage->PageOfKinds(2, texts, partial);
  EXPECT_EQ(partial->ObjectCount(), 1);
  TMemoryStream file;
  storage->SaveToStream(file);
  file.SetPosition(0);
  StoragePtr loaded(new TRLGraphicStorage());
  loaded->LoadFromStream(file);
  for (int i = 0; i < 8; ++i)
    whole(loaded->Pages(i), i);
}

TEST(PageStorage, DamagedRecordRaises) {
  StoragePtr storage(new TRLGraphicStorage());
  for (int i = 0; i < 6; ++i)
    storage->Add(NumberedPage(i, false));
  storage->FlushPages();
  {
    // Spoil the signature of page 0's record in the temporary file.
    TFileStream file(storage->TempFileName(), fmOpenReadWrite);
    file.Seek(4, soBeginning);
    file.WriteBuffer("X", 1);
  }
  EXPECT_THROW(storage->Pages(0), ERLPageFileError);
  EXPECT_EQ(storage->CachedPageCount(), 5);
  ExpectPage(storage->Pages(1), 1);
}

TEST(PageStorage, Clear) {
  StoragePtr storage(new TRLGraphicStorage());
  storage->Add(NumberedPage(0));
  storage->SetTitle("T");
  storage->SetFileVersion(2);
  std::string temp = storage->TempFileName();
  storage->Clear();
  EXPECT_EQ(storage->PageCount(), 0);
  EXPECT_EQ(storage->CachedPageCount(), 0);
  EXPECT_EQ(storage->Macros().Count(), 0);
  EXPECT_EQ(storage->FileVersion(), 2);
  EXPECT_EQ(storage->TempFileName(), temp);
  struct stat st;
  ASSERT_EQ(stat(temp.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
  // Records start again at the file's beginning, and read back from there.
  StoragePtr fresh(new TRLGraphicStorage());
  for (int i = 0; i < 7; ++i) {
    storage->Add(NumberedPage(i));
    fresh->Add(NumberedPage(i));
  }
  struct stat freshSt;
  ASSERT_EQ(stat(temp.c_str(), &st), 0);
  ASSERT_EQ(stat(fresh->TempFileName().c_str(), &freshSt), 0);
  EXPECT_EQ(st.st_size, freshSt.st_size);
  ExpectPage(storage->Pages(0), 0);
  ExpectPage(storage->Pages(1), 1);
  storage.reset();
  EXPECT_FALSE(FileExists(temp)); // the storage deletes its file
}

TEST(PageStorage, Macros) {
  StoragePtr storage(new TRLGraphicStorage());
  EXPECT_EQ(storage->FirstPageNumber(), 0);
  EXPECT_EQ(storage->Orientation(), 1);
  storage->SetPaperWidth(210);
  storage->SetPaperHeight(297);
  EXPECT_EQ(storage->Width(), 794);
  EXPECT_EQ(storage->Height(), 1123);
  EXPECT_EQ(storage->OrientedWidth(), 794);
  storage->SetOrientation(MetaOrientationLandscape);
  EXPECT_EQ(storage->OrientedWidth(), 1123);
  EXPECT_EQ(storage->OrientedHeight(), 794);
  EXPECT_EQ(storage->OrientedPaperWidth(), 297);
  storage->SetFirstPageNumber(3);
  storage->SetLastPageNumber(12);
  EXPECT_EQ(storage->LastPageNumber(), 12);
  storage->Macros().SetValues("FirstPageNumber", "x");
  EXPECT_EQ(storage->FirstPageNumber(), 0);
  storage->SetTitle("Sales");
  storage->SetJobTitle("Job");
  EXPECT_EQ(storage->Macros().Values("title"), "Sales");
  storage->SetTitle("");
  EXPECT_EQ(storage->Macros().IndexOfName("Title"), -1);
  EXPECT_EQ(storage->JobTitle(), "Job");
}

TEST(PageStorage, SharedByLinks) {
  // The report links it by creating it; a filter links it while it writes.
  auto *report = new TComponent(nullptr);
  auto *filter = new TComponent(nullptr);
  auto *storage = new TRLGraphicStorage(report);
  storage->Add(NumberedPage(0));
  std::string temp = storage->TempFileName();
  storage->Link(filter);
  storage->Link(filter); // once only
  storage->Unlink(report);
  EXPECT_TRUE(FileExists(temp)); // still alive
  TComponentRef<TRLGraphicStorage> ref(storage);
  storage->Unlink(filter);
  EXPECT_FALSE(ref); // freed with its last link
  EXPECT_FALSE(FileExists(temp));

  // A linked component that goes away unlinks itself.
  auto *other = new TRLGraphicStorage(report);
  TComponentRef<TRLGraphicStorage> otherRef(other);
  report->Free();
  EXPECT_FALSE(otherRef);
  filter->Free();

  // Unlinking from a storage without links frees it as well.
  auto *lone = new TRLGraphicStorage();
  TComponentRef<TRLGraphicStorage> loneRef(lone);
  lone->Unlink(nullptr);
  EXPECT_FALSE(loneRef);
}
