// Files, folders and file names, finding by pattern, the process's folders
// and command line, and the random numbers.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/system/Files.h"
#include "platform/system/Process.h"
#include "platform/system/Random.h"

namespace {

// Checks the file, folder, file name, search, process and random number calls against the real
// file system and the running process. Tests that touch files use this fixture, which gives each
// one a fresh folder named after the test and removes it afterwards; the others need no files of
// their own. Some tests change state shared by the whole process, such as the current folder,
// TMPDIR and the program folder, so they save the old value first and put it back before they end.
class SystemFiles : public ::testing::Test {
protected:
  std::string dir;
  void SetUp() override {
    // The test's name keeps the folders of different tests apart. The final slash lets tests
    // append a file name directly.
    dir = std::string(VLX_BINARY_DIR) + "/files-test-" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    // A run that was cut short never reached TearDown, and its leftovers would spoil the searches.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    // Entries can only be removed from a folder that is writable, so the mode is reset in case a
    // test narrowed it.
    chmod(dir.c_str(), 0755);
    std::filesystem::remove_all(dir);
  }
  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // the next call. FindByPattern relies on the default content being one byte long.
  void Touch(const std::string &name, const std::string &bytes = "x") {
    std::ofstream(dir + name, std::ios::binary) << bytes;
  }
};

// Walks a whole search, where 0 means an entry was found and anything else ends it. The set makes
// the comparison independent of the order in which the folder lists its entries.
std::set<std::string> Find(const std::string &path, int attr) {
  std::set<std::string> names;
  TSearchRec rec;
  for (int r = FindFirst(path, attr, rec); r == 0; r = FindNext(rec))
    names.insert(rec.Name);
  FindClose(rec);
  return names;
}

} // namespace

TEST_F(SystemFiles, ExistsDeleteRename) {
  Touch("a.txt");
  mkdir((dir + "sub").c_str(), 0755);
  EXPECT_TRUE(FileExists(dir + "a.txt"));
  EXPECT_FALSE(FileExists(dir + "sub"));
  EXPECT_FALSE(FileExists(dir + "none"));
  EXPECT_FALSE(FileExists(""));
  EXPECT_TRUE(DirectoryExists(dir + "sub"));
  EXPECT_FALSE(DirectoryExists(dir + "a.txt"));

  Touch("b.txt", "keep");
  EXPECT_FALSE(RenameFile(dir + "a.txt", dir + "b.txt")); // never replaces
  // The false result alone would not show that the target survived, so its content is read back.
  std::ifstream kept(dir + "b.txt");
  std::string content;
  kept >> content;
  EXPECT_EQ(content, "keep");
  EXPECT_TRUE(RenameFile(dir + "a.txt", dir + "c.txt"));
  EXPECT_FALSE(FileExists(dir + "a.txt"));
  EXPECT_TRUE(FileExists(dir + "c.txt"));
  EXPECT_FALSE(RenameFile(dir + "a.txt", dir + "d.txt"));

  EXPECT_TRUE(DeleteFile(dir + "c.txt"));
  EXPECT_FALSE(DeleteFile(dir + "c.txt"));
  EXPECT_FALSE(DeleteFile(dir + "sub")); // folders are not files
  EXPECT_TRUE(DirectoryExists(dir + "sub"));
}

TEST_F(SystemFiles, CurrentFolder) {
  // The current folder belongs to the process, and TearDown is about to delete the one entered
  // here.
  std::string before = GetCurrentDir();
  ASSERT_TRUE(SetCurrentDir(dir));
  // The system reports the current folder with links resolved, so the expected path is resolved
  // too.
  EXPECT_EQ(IncludeTrailingPathDelimiter(GetCurrentDir()),
            std::filesystem::canonical(dir).string() + "/");
  EXPECT_FALSE(SetCurrentDir(dir + "none"));
  ASSERT_TRUE(SetCurrentDir(before));
}

TEST(SystemFileNames, Parts) {
  // Only a dot in the last part starts an extension, so "/a.b/c" has none, while ".hidden" is all
  // extension and changes to ".xls". The folder loses its final slash except at the root, where
  // "/" stays.
  struct Case {
    const char *name, *path, *dir, *file, *ext, *changed;
  } cases[] = {
      {"/a/b/c.pdf", "/a/b/", "/a/b", "c.pdf", ".pdf", "/a/b/c.xls"},
      {"c.tar.gz", "", "", "c.tar.gz", ".gz", "c.tar.xls"},
      {"noext", "", "", "noext", "", "noext.xls"},
      {"/a.b/c", "/a.b/", "/a.b", "c", "", "/a.b/c.xls"},
      {"/root", "/", "/", "root", "", "/root.xls"},
      {"dir/", "dir/", "dir", "", "", "dir/.xls"},
      {".hidden", "", "", ".hidden", ".hidden", ".xls"},
      {"T12.", "", "", "T12.", ".", "T12.xls"},
      {"", "", "", "", "", ".xls"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(ExtractFilePath(c.name), c.path) << c.name;
    EXPECT_EQ(ExtractFileDir(c.name), c.dir) << c.name;
    EXPECT_EQ(ExtractFileName(c.name), c.file) << c.name;
    EXPECT_EQ(ExtractFileExt(c.name), c.ext) << c.name;
    EXPECT_EQ(ChangeFileExt(c.name, ".xls"), c.changed) << c.name;
  }
  EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp"), "/tmp/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp/"), "/tmp/");
  EXPECT_EQ(IncludeTrailingPathDelimiter(""), "/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/tmp/"), "/tmp");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/tmp"), "/tmp");
}

TEST(SystemFileNames, Patterns) {
  // Case is ignored, also for accented single-byte letters. "?" needs exactly one character, so
  // "ac" fails "a?c", and "*.*" accepts names without a dot.
  struct Case {
    const char *name, *pattern;
    bool match;
  } cases[] = {
      {"T123.pdf", "*.pdf", true},
      {"T123.PDF", "*.pdf", true},
      {"a.Pdf", "*.PDF", true},
      {"x.pdfa", "*.pdf", false},
      {"pdf", "*.pdf", false},
      {".pdf", "*.pdf", true},
      {"a.b.pdf", "*.pdf", true},
      {"abc", "a?c", true},
      {"ac", "a?c", false},
      {"anything", "*", true},
      {"", "*", true},
      {"noext", "*.*", true},
      {"a.b", "*.*", true},
      {"\xc9T\xc9.htm", "\xe9t\xe9.*", true},
      {"aXbXc", "a*b*c", true},
      {"abc", "a*b*c*d", false},
      {"Auvellix.xml", "*.xml", true},
      {"report.html", "*.htm", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(MatchesFilePattern(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
}

TEST_F(SystemFiles, FindByPattern) {
  for (const char *name : {"T1.pdf", "T2.PDF", "t3.Pdf", "T4.xls", "notes.pdfx", ".hidden.pdf"})
    Touch(name);
  mkdir((dir + "folder.pdf").c_str(), 0755);
  symlink("T1.pdf", (dir + "link.pdf").c_str());

  // Attribute 0 leaves out folders and names with a leading dot but still reports the link;
  // faAnyFile adds both.
  EXPECT_EQ(Find(dir + "*.pdf", 0),
            (std::set<std::string>{"T1.pdf", "T2.PDF", "t3.Pdf", "link.pdf"}));
  EXPECT_EQ(Find(dir + "*.pdf", faAnyFile),
            (std::set<std::string>{"T1.pdf", "T2.PDF", "t3.Pdf", "link.pdf", ".hidden.pdf",
                                   "folder.pdf"}));
  EXPECT_EQ(Find(dir + "*.doc", faAnyFile), std::set<std::string>{});
  EXPECT_TRUE(Find(dir + "none/*.pdf", faAnyFile).empty());

  TSearchRec rec;
  ASSERT_EQ(FindFirst(dir + "T4.*", faAnyFile, rec), 0);
  EXPECT_EQ(rec.Name, "T4.xls");
  EXPECT_EQ(rec.Size, 1);
  EXPECT_EQ(rec.Attr & faDirectory, 0);
  EXPECT_NE(FindNext(rec), 0);
  FindClose(rec);
  ASSERT_EQ(FindFirst(dir + "folder.*", faAnyFile, rec), 0);
  EXPECT_NE(rec.Attr & faDirectory, 0);
  ASSERT_EQ(FindFirst(dir + "link.*", faAnyFile, rec), 0);
  EXPECT_NE(rec.Attr & faSymLink, 0);

  // Deleting entries while walking a search is safe: the search works on
  // what the folder held when it started.
  int deleted = 0;
  // Six entries match and each successful delete adds 1. The link must count even when its target
  // T1.pdf went first.
  for (int r = FindFirst(dir + "*.pdf", faAnyFile, rec); r == 0; r = FindNext(rec))
    deleted += DeleteFile(dir + rec.Name);
  FindClose(rec);
  EXPECT_EQ(deleted, 5); // the folder stays
  EXPECT_TRUE(FileExists(dir + "T4.xls"));

  std::string before = GetCurrentDir();
  ASSERT_TRUE(SetCurrentDir(dir));
  // A pattern without a folder searches the current one.
  EXPECT_EQ(Find("*.xls", 0), std::set<std::string>{"T4.xls"});
  SetCurrentDir(before);
}

TEST(SystemProcess, TempProgramAndUser) {
  const char *old = std::getenv("TMPDIR");
  // setenv may invalidate the pointer from getenv, so the text is copied; later the pointer only
  // tells whether the variable was set.
  std::string saved = old ? old : "";
  struct Case {
    const char *value; // nullptr: unset
    const char *dir;
  } cases[] = {{nullptr, "/tmp/"}, {"", "/tmp/"}, {"/var/x", "/var/x/"}, {"/var/y/", "/var/y/"}};
  for (const auto &c : cases) {
    if (c.value)
      setenv("TMPDIR", c.value, 1);
    else
      unsetenv("TMPDIR");
    EXPECT_EQ(GetTempDir(), c.dir);
  }
  if (old)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");

  EXPECT_EQ(GetProgramDir(),
            std::filesystem::canonical(std::string(VLX_BINARY_DIR) + "/tests").string() + "/");
  EXPECT_EQ(ExtractFileName(GetProgramFileName()), "test_platform");

  // The id command gives an answer independent of the code under test.
  FILE *id = popen("id -un", "r");
  ASSERT_NE(id, nullptr);
  char line[256] = {};
  ASSERT_NE(fgets(line, sizeof line, id), nullptr);
  pclose(id);
  std::string name = line;
  // fgets keeps the line break. If nothing else was read, npos + 1 wraps to 0 and the whole text
  // is erased.
  name.erase(name.find_last_not_of("\r\n") + 1);
  EXPECT_EQ(NetworkUserName(), name);
}

TEST(SystemProcess, CommandLineAndProgramDirOverride) {
  // As started by ctest: the program's own name first, then gtest's arguments.
  EXPECT_EQ(ExtractFileName(ParamStr(0)), "test_platform");
  // The count depends on how the runner started the program, so only a lower bound is certain.
  EXPECT_GE(ParamCount(), 0);
  EXPECT_EQ(ParamStr(ParamCount() + 1), "");
  EXPECT_EQ(ParamStr(-1), "");
  std::string name = ParamStr(0);
  // Only the arguments are replaced, the program's name at index 0 stays. An empty argument still
  // counts, hence 2.
  SetCommandLine({".XLS", ""});
  EXPECT_EQ(ParamCount(), 2);
  EXPECT_EQ(ParamStr(0), name);
  EXPECT_EQ(ParamStr(1), ".XLS");
  EXPECT_EQ(ParamStr(2), "");
  SetCommandLine({});
  EXPECT_EQ(ParamCount(), 0);
  EXPECT_EQ(ParamStr(1), "");

  std::string real = GetProgramDir();
  SetProgramDir("/srv/settings");
  EXPECT_EQ(GetProgramDir(), "/srv/settings/");
  // An empty folder cancels the override.
  SetProgramDir("");
  EXPECT_EQ(GetProgramDir(), real);
}

TEST(SystemRandom, RangesAndSeeding) {
  std::set<int32_t> seen;
  // With 2000 draws, missing one of the ten values by chance is practically impossible.
  for (int i = 0; i < 2000; ++i) {
    int32_t v = Random(10);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 10);
    seen.insert(v);
    double f = Random();
    ASSERT_GE(f, 0.0);
    ASSERT_LT(f, 1.0);
  }
  EXPECT_EQ(seen.size(), 10u);
  // A range of zero or less gives 0 instead of failing.
  EXPECT_EQ(Random(0), 0);
  EXPECT_EQ(Random(-5), 0);
  EXPECT_EQ(Random(1), 0);
  // Seeds from the clock would repeat within the same tick; these must not.
  std::set<int32_t> firsts;
  for (int i = 0; i < 20; ++i) {
    Randomize();
    firsts.insert(Random(2147483647));
  }
  // At least 19 of 20 must differ, which leaves room for one chance repeat.
  EXPECT_GT(firsts.size(), 18u);
}
