// Opening saved page files: a missing name, page files of every version, damaged
// ones, what a report takes back from a page file, and the file-open dialog
// that nobody can answer on a server.
#include <signal.h>
#include <unistd.h>

#include <filesystem>

#include "pagemodel/RLConsts.h"
#include "pagemodel/RLUtils.h"
#include "tests/ChildProcess.h"
#include "tests/TestTools.h"
#include "tests/engine/PrepareTestTools.h"

namespace {

using TestTools::TTempFolder;

// Sends the page storage's temporary files to a folder of the test's own, so
// that what is left behind can be seen.
class TTempFilesIn {
public:
  // The folder is process-wide state, so the old value is kept and put back by the destructor.
  // Declare the object after the folder it points to: it is then destroyed first, and the setting
  // never names a deleted folder.
  explicit TTempFilesIn(const TTempFolder &folder) : saved_(RLUtils::TempDir) {
    RLUtils::TempDir = folder.Path().string();
  }
  ~TTempFilesIn() { RLUtils::TempDir = saved_; }

private:
  std::string saved_;
};

// A page file of the given version saved from a prepared report of rows records.
std::string SavePageFile(const TTempFolder &folder, int version, int rows = 12) {
  // The host and its report live only as long as this call; what the caller gets is the file.
  TPrepareHost h;
  TDataSource *src = h.Rows(rows);
  h.report->SetDataSource(src);
  h.Band(h.report, btDetail, 30, "D", src);
  // The version has to be set before saving, as it decides the format that is written.
  h.report->Pages()->SetFileVersion(version);
  std::string file = (folder / ("v" + std::to_string(version) + ".rpf")).string();
  h.report->SaveToFile(file);
  return file;
}

// Built from the active language table, so the check holds in whatever language the tests run.
std::string NotFoundText(const std::string &name) {
  return RLConsts::ActiveLocaleStrings.TextFileNotFound + " \"" + name + "\"";
}

TEST(PageFileLoad, AMissingNameRaisesBeforeAnythingIsCreated) {
  TTempFolder folder("vlx-load");
  TTempFolder temp("vlx-load-temp");
  TTempFilesIn tempFiles(temp);
  std::string missing = (folder / "x.rpf").string();
  // A directory with the name of a page file: the path exists, yet it has to be refused like a
  // missing one.
  std::string directory = folder.Make("pages.rpf").string();
  for (const std::string &name : {missing, directory, std::string("x.rpf")}) {
    try {
      RLReport::LoadReportFromFile(name);
      ADD_FAILURE() << "no error for " << name;
    } catch (const Exception &e) {
      // The exact class matters: a missing file raises the plain exception and not the page file
      // error that damaged files raise.
      EXPECT_STREQ(e.ClassName(), "Exception");
      EXPECT_EQ(e.Message, NotFoundText(name));
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(temp.Path()));
}

TEST(PageFileLoad, PageFilesOfEveryVersionLoadAndLeaveNoTemporaryFile) {
  TTempFolder folder("vlx-load");
  for (int version = 1; version <= 3; ++version) {
    std::string file = SavePageFile(folder, version);
    // Redirected only after the page file was saved, so temporary files of preparing and saving
    // cannot be mistaken for those of loading.
    TTempFolder temp("vlx-load-temp");
    TTempFilesIn tempFiles(temp);
    // A copy of the list from before the load. Comparing with it, and not with an empty list,
    // allows for entries left by earlier work in the same process.
    auto registered = RLUtils::TempFiles();
    EXPECT_NO_THROW(RLReport::LoadReportFromFile(file)) << "version " << version;
    EXPECT_TRUE(std::filesystem::is_empty(temp.Path())) << "version " << version;
    EXPECT_EQ(RLUtils::TempFiles(), registered) << "version " << version;
  }
}

// The error of the page storage itself, as "Class: message".
std::string StorageError(const std::string &file) {
  // Loads without the report around it. The answer serves as the reference for what
  // LoadReportFromFile has to raise, and "no error" marks a load that went through.
  TOwned<TRLGraphicStorage> storage{new TRLGraphicStorage()};
  try {
    storage->LoadFromFile(file);
  } catch (const Exception &e) {
    return std::string(e.ClassName()) + ": " + e.Message;
  }
  return "no error";
}

TEST(PageFileLoad, DamagedPageFilesRaiseThePageFilesOwnError) {
  TTempFolder folder("vlx-load");
  std::string whole = TestTools::ReadFile(SavePageFile(folder, 3));
  // Makes sure that both the cut in the middle and the one after 18 bytes really shorten the file.
  ASSERT_GT(whole.size(), 100u);
  struct Case {
    const char *Name;
    std::string Bytes;
    const char *Error; // empty: whatever the storage raises
  };
  const Case cases[] = {
      {"truncated", whole.substr(0, whole.size() / 2), "ERLPageFileError"},
      {"cut after the header", whole.substr(0, 18), ""},
      {"not a page file", "Plain text.\r\n",
       "ERLPageFileError: Corrupt file header \"Plain text.\r\n\"!"},
  };
  for (const Case &c : cases) {
    std::string file = (folder / "damaged.rpf").string();
    TestTools::WriteFile(file, c.Bytes);
    // The storage is asked first, and the loader must then give the same class and message, so it
    // neither hides nor rewraps the error.
    std::string expected = StorageError(file);
    ASSERT_NE(expected, "no error") << c.Name;
    // Searching backwards from position 0 makes this a test for a prefix. An empty prefix fits any
    // text, which is how the second case accepts whatever error comes.
    EXPECT_EQ(expected.rfind(c.Error, 0), 0u) << c.Name << ": " << expected;
    // Set after the storage's own attempt, so the folder shows only what the loader leaves behind
    // when it fails.
    TTempFolder temp("vlx-load-temp");
    TTempFilesIn tempFiles(temp);
    try {
      RLReport::LoadReportFromFile(file);
      ADD_FAILURE() << c.Name << ": no error";
    } catch (const Exception &e) {
      EXPECT_EQ(std::string(e.ClassName()) + ": " + e.Message, expected) << c.Name;
    }
    EXPECT_TRUE(std::filesystem::is_empty(temp.Path())) << c.Name;
  }
}

TEST(PageFileLoad, AReportTakesItsSettingsBackFromAPageFile) {
  TTempFolder folder("vlx-load");
  std::string file = (folder / "a5.rpf").string();
  int pageCount = 0;
  {
    // The block ends the life of the first report before the file is read, so the settings checked
    // below can come only from the file.
    TPrepareHost h;
    TDataSource *src = h.Rows(40);
    h.report->SetDataSource(src);
    h.Band(h.report, btDetail, 30, "D", src);
    h.report->PageSetup()->SetPaperSize(fpA5);
    h.report->PageSetup()->SetOrientation(poLandscape);
    h.report->SetTitle("Monthly sales");
    h.report->SetJobTitle("Sales by region");
    h.report->FirstPageNumber = 5;
    h.report->SaveToFile(file);
    // Read after saving, because nothing in this block calls Prepare and the pages come about
    // through SaveToFile.
    pageCount = h.report->Pages()->PageCount();
  }
  // With one page only, the comparison of page counts at the end would say little.
  ASSERT_GT(pageCount, 1);
  TOwned<TComponent> holder{new TComponent(nullptr)};
  auto *report = new TRLReport(holder.get());
  report->LoadFromFile(file);
  EXPECT_EQ(report->Title(), "Monthly sales");
  EXPECT_EQ(report->JobTitle(), "Sales by region");
  EXPECT_EQ(report->FirstPageNumber, 5);
  EXPECT_EQ(report->PageSetup()->PaperSize(), fpA5);
  EXPECT_EQ(report->PageSetup()->Orientation(), poLandscape);
  // Width and height stay those of the upright A5 sheet; landscape is kept in the orientation
  // alone and does not swap them.
  EXPECT_DOUBLE_EQ(report->PageSetup()->PaperWidth(), 148);
  EXPECT_DOUBLE_EQ(report->PageSetup()->PaperHeight(), 210);
  EXPECT_EQ(report->Pages()->PageCount(), pageCount);
  EXPECT_EQ(report->ReportState, rsReady);
}

TEST(PageFileLoad, TheDialogOffersPageFiles) {
  TOwned<TOpenDialog> dialog = RLReport::NewLoadReportDialog();
  // Without an owner the dialog belongs to the caller, here to the TOwned that receives it.
  EXPECT_EQ(dialog->Owner(), nullptr);
  EXPECT_EQ(dialog->DefaultExt, ".rpf");
  EXPECT_EQ(dialog->Filter, "Vellix Report Tool (*.rpf)|*.rpf");
  EXPECT_EQ(dialog->FilterIndex, 1);
  EXPECT_EQ(dialog->Title, RLConsts::ActiveLocaleStrings.TextLoadReport);
  EXPECT_EQ(dialog->FileName, "");
  // A definition's dialog is another class: this one is not for streaming.
  EXPECT_EQ(Classes::GetClass("TOpenDialog"), nullptr);
}

CHILD_TEST(PageFileLoad, TheDialogEndsCancelledWithNobodyThereInChild) {
  ASSERT_EQ(std::getenv("DISPLAY"), nullptr);
  ASSERT_EQ(std::getenv("WAYLAND_DISPLAY"), nullptr);
  // With no display and no standard input there is no way left to get an answer from a user.
  close(STDIN_FILENO);
  TTempFolder temp("vlx-load-temp");
  TTempFilesIn tempFiles(temp);
  // Waiting for an answer would end the child here.
  alarm(20);
  EXPECT_NO_THROW(RLReport::LoadReportDialog());
  // Takes the alarm back, or its signal could still end the child during the checks that follow.
  alarm(0);
  EXPECT_TRUE(std::filesystem::is_empty(temp.Path()));
  EXPECT_TRUE(RLUtils::TempFiles().empty());
  // The title is the active table's, here the French one.
  EXPECT_EQ(RLReport::NewLoadReportDialog()->Title,
            RLConsts::LocaleStringsOfLanguage(RLConsts::LangFrench).TextLoadReport);
}

TEST(PageFileLoad, TheDialogEndsCancelledWithNobodyThere) {
  // The French locale is what the title check in the child depends on. The list names no display
  // variable, and the child asserts that there is none.
  std::vector<std::string> env = {"LANG=fr_FR.UTF-8"};
  // The sanitizer settings are handed on when they are set, so the child runs under the same
  // options as its parent.
  for (const char *name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
    if (const char *value = std::getenv(name))
      env.push_back(std::string(name) + "=" + value);
  EXPECT_TRUE(RunTestInChild("PageFileLoad.TheDialogEndsCancelledWithNobodyThereInChild", env));
}

} // namespace
