// The output cleaner's work: finds the report server's documents and images in
// one directory, pattern by pattern, and deletes those that are safe to delete.
#include "cleaner/Unit3.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/system/Strings.h"

namespace Unit3 {
namespace {

// Consumes Prefix (ignoring case) from the front of Text.
bool TakePrefix(std::string_view &Text, std::string_view Prefix) {
  if (Text.size() < Prefix.size() || !SameText(Text.substr(0, Prefix.size()), Prefix))
    return false;
  Text.remove_prefix(Prefix.size());
  return true;
}

// Consumes one or more decimal digits from the front of Text.
bool TakeDigits(std::string_view &Text) {
  size_t n = 0;
  while (n < Text.size() && Text[n] >= '0' && Text[n] <= '9')
    ++n;
  Text.remove_prefix(n);
  return n > 0;
}

class TOwnedFd {
public:
  explicit TOwnedFd(int fd) : FFd(fd) {}
  TOwnedFd(const TOwnedFd &) = delete;
  TOwnedFd &operator=(const TOwnedFd &) = delete;
  ~TOwnedFd() {
    if (FFd >= 0)
      close(FFd);
  }
  int Get() const { return FFd; }

private:
  int FFd;
};

// The entries of the directory that Matches accepts, in the order the system reports them.
// Listing before deleting keeps the walk independent of what deleting does to the directory.
template <typename Predicate> std::vector<std::string> ListEntries(int DirFd, Predicate Matches) {
  std::vector<std::string> names;
  // A fresh open file description, so that walking it does not move DirFd's position.
  int fd = openat(DirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return names;
  DIR *dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return names;
  }
  while (dirent *entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != ".." && Matches(name))
      names.emplace_back(name);
  }
  closedir(dir);
  return names;
}

bool SameFile(const struct stat &a, const struct stat &b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens a regular file without following links, for reading or else for writing, without
// changing it; the descriptor only serves to test the writers' lock.
int OpenForLockTest(int DirFd, const char *Name) {
  const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  int fd = openat(DirFd, Name, O_RDONLY | flags);
  if (fd < 0 && errno == EACCES)
    fd = openat(DirFd, Name, O_WRONLY | flags);
  return fd;
}

void DeleteEntry(int DirFd, const std::string &Name) {
  struct stat before;
  if (fstatat(DirFd, Name.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0)
    return;
  if (S_ISLNK(before.st_mode)) {
    // The link goes; what it points to is never looked at.
    unlinkat(DirFd, Name.c_str(), 0);
    return;
  }
  // Folders, devices, pipes and sockets stay; so does a read-only file, which unlink would
  // otherwise remove, as only the directory's rights count for it.
  if (!S_ISREG(before.st_mode) || (before.st_mode & S_IWUSR) == 0)
    return;
  TOwnedFd fd(OpenForLockTest(DirFd, Name.c_str()));
  if (fd.Get() < 0)
    return;
  struct stat opened;
  if (fstat(fd.Get(), &opened) != 0 || !SameFile(before, opened) || !S_ISREG(opened.st_mode) ||
      (opened.st_mode & S_IWUSR) == 0)
    return;
  // A writer of the report server holds an exclusive lock while it writes: that file is in
  // use and stays. Holding the lock while unlinking keeps a writer from starting in between.
  if (flock(fd.Get(), LOCK_EX | LOCK_NB) != 0)
    return;
  unlinkat(DirFd, Name.c_str(), 0);
}

} // namespace

bool MatchesExtension(std::string_view Name, std::string_view Extension) {
  size_t dot = Name.rfind('.');
  return dot != std::string_view::npos && SameText(Name.substr(dot), Extension);
}

bool IsAuthenticationFile(std::string_view Name) { return SameText(Name, "Auvellix.xml"); }

bool IsHtmlImageIcon(std::string_view Name) {
  return TakePrefix(Name, "T") && TakeDigits(Name) && TakePrefix(Name, "-img") &&
         TakeDigits(Name) && SameText(Name, ".ico");
}

void DeleteMatchingFiles(int DirFd) {
  for (std::string_view pattern : Patterns) {
    auto matches = [pattern](std::string_view name) {
      return MatchesExtension(name, pattern) && !IsAuthenticationFile(name);
    };
    for (const std::string &name : ListEntries(DirFd, matches))
      DeleteEntry(DirFd, name);
  }
  // Then the icons that the HTML writer saves beside its pages; its bitmaps match ".bmp" above.
  for (const std::string &name : ListEntries(DirFd, IsHtmlImageIcon))
    DeleteEntry(DirFd, name);
}

} // namespace Unit3

TForm3::TForm3() { FormCreate(this); }

void TForm3::FormCreate(void * /*Sender*/) {
  // Nothing is reported: whatever fails, the program still ends normally.
  try {
    int dirFd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
      Unit3::DeleteMatchingFiles(dirFd);
      close(dirFd);
    }
  } catch (...) {
  }
}
