// Runs the built VellixClean in a temporary folder holding every kind of entry it may meet
// and checks exactly which entries are left, and that it ends silently with exit code 0.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/TestTools.h"

namespace fs = std::filesystem;

namespace {

const fs::path Program = fs::path(VLX_BINARY_DIR) / "cleaner" / "VellixClean";

using TestTools::ReadFile;
using TestTools::WriteFile;

// Runs the cleaner in Folder with its output going to files; returns the raw wait status.
int RunCleaner(const fs::path &Folder, const fs::path &Out, const fs::path &Err) {
  pid_t pid = fork();
  if (pid == 0) {
    int out = open(Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(Err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(Folder.c_str()) != 0)
      _exit(126);
    execl(Program.c_str(), Program.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  int status = -1;
  if (pid > 0)
    waitpid(pid, &status, 0);
  return status;
}

std::set<std::string> EntriesOf(const fs::path &Folder) {
  std::set<std::string> names;
  for (const auto &entry : fs::directory_iterator(Folder))
    names.insert(entry.path().filename().string());
  return names;
}

enum class Kind { File, ReadOnly, Locked, Folder, LinkToFile, LinkToFolder, DanglingLink };

struct Entry {
  const char *name;
  Kind kind;
  bool kept;
};

} // namespace

TEST(VellixClean, DeletesExactlyTheGeneratedFiles) {
  ASSERT_TRUE(fs::exists(Program)) << Program;
  TestTools::TTempFolder root("vlxclean");
  ASSERT_FALSE(root.Path().empty());
  const fs::path work = root / "work", outside = root / "outside";
  fs::create_directories(work);
  fs::create_directories(outside / "folder.pdf");
  WriteFile(outside / "target.pdf", "outside");
  WriteFile(outside / "folder.pdf" / "inner.pdf", "outside");

  const Entry entries[] = {
      // Every pattern, in both cases.
      {"T1.pdf", Kind::File, false},
      {"T2.PDF", Kind::File, false},
      {"T3.xls", Kind::File, false},
      {"T4.XLS", Kind::File, false},
      {"a.jpg", Kind::File, false},
      {"A.JPG", Kind::File, false},
      {"T5.rtf", Kind::File, false},
      {"T6.Rtf", Kind::File, false},
      {"data.xml", Kind::File, false},
      {"DATA.XML", Kind::File, false},
      {"T7-img1.bmp", Kind::File, false},
      {"pic.BMP", Kind::File, false},
      {"T8.htm", Kind::File, false},
      {"T81.HTM", Kind::File, false},
      {"many.dots.pdf", Kind::File, false},
      // The HTML writer's icons go; other icons stay.
      {"T8-img1.ico", Kind::File, false},
      {"T8-IMG12.ICO", Kind::File, false},
      {"icon.ico", Kind::File, true},
      {"T8-img.ico", Kind::File, true},
      {"Tx-img1.ico", Kind::File, true},
      {"T8-img1.ico.txt", Kind::File, true},
      // Other extensions, and names that only contain a pattern.
      {"b.txt", Kind::File, true},
      {"report.odt", Kind::File, true},
      {"sheet.ods", Kind::File, true},
      {"T9.pdfx", Kind::File, true},
      {"T9.html", Kind::File, true},
      {"pdf", Kind::File, true},
      {"T9.pdf.bak", Kind::File, true},
      {"T9pdf", Kind::File, true},
      // Hidden files match like any other.
      {".y.xml", Kind::File, false},
      {".pdf", Kind::File, false},
      {".hidden", Kind::File, true},
      // The authentication file stays in any letter case.
      {"Auvellix.xml", Kind::File, true},
      {"AUVELLIX.XML", Kind::File, true},
      {"Auvellix.xml.xml", Kind::File, false},
      // Read-only and locked files stay; folders stay with what they hold.
      {"x.pdf", Kind::ReadOnly, true},
      {"busy.pdf", Kind::Locked, true},
      {"old.pdf", Kind::Folder, true},
      // Links go as links; what they point to stays.
      {"link.pdf", Kind::LinkToFile, false},
      {"dirlink.xls", Kind::LinkToFolder, false},
      {"gone.htm", Kind::DanglingLink, false},
      {"link.txt", Kind::LinkToFile, true},
  };

  int lockedFd = -1;
  std::set<std::string> expected;
  for (const Entry &e : entries) {
    const fs::path path = work / e.name;
    switch (e.kind) {
    case Kind::File: WriteFile(path, e.name); break;
    case Kind::ReadOnly:
      WriteFile(path, e.name);
      fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
      break;
    case Kind::Locked:
      WriteFile(path, e.name);
      lockedFd = open(path.c_str(), O_RDWR | O_CLOEXEC);
      ASSERT_GE(lockedFd, 0);
      ASSERT_EQ(flock(lockedFd, LOCK_EX | LOCK_NB), 0);
      break;
    case Kind::Folder:
      fs::create_directory(path);
      WriteFile(path / "inner.pdf", "inner");
      break;
    case Kind::LinkToFile: fs::create_symlink(outside / "target.pdf", path); break;
    case Kind::LinkToFolder: fs::create_directory_symlink(outside / "folder.pdf", path); break;
    case Kind::DanglingLink: fs::create_symlink(outside / "missing.htm", path); break;
    }
    if (e.kept)
      expected.insert(e.name);
  }

  const int status = RunCleaner(work, root / "out.txt", root / "err.txt");
  if (lockedFd >= 0)
    close(lockedFd);

  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFile(root / "out.txt"), "");
  EXPECT_EQ(ReadFile(root / "err.txt"), "");
  EXPECT_EQ(EntriesOf(work), expected);
  // Kept entries are untouched, and nothing beyond the folder was searched or followed.
  EXPECT_EQ(ReadFile(work / "busy.pdf"), "busy.pdf");
  EXPECT_EQ(ReadFile(work / "x.pdf"), "x.pdf");
  EXPECT_EQ(EntriesOf(work / "old.pdf"), std::set<std::string>{"inner.pdf"});
  EXPECT_EQ(ReadFile(outside / "target.pdf"), "outside");
  EXPECT_EQ(EntriesOf(outside / "folder.pdf"), std::set<std::string>{"inner.pdf"});

  // An empty folder: nothing to do, still exit code 0.
  const fs::path empty = root / "empty";
  fs::create_directory(empty);
  const int emptyStatus = RunCleaner(empty, root / "out2.txt", root / "err2.txt");
  ASSERT_TRUE(WIFEXITED(emptyStatus)) << emptyStatus;
  EXPECT_EQ(WEXITSTATUS(emptyStatus), 0);
  EXPECT_TRUE(fs::is_empty(empty));
}
