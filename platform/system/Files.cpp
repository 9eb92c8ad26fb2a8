// Files and folders as the run-time library offers them.
#include "platform/system/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/system/Text1252.h"

bool FileExists(const std::string &fileName) {
  struct stat st;
  return !fileName.empty() && stat(fileName.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string &dirName) {
  struct stat st;
  return !dirName.empty() && stat(dirName.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DeleteFile(const std::string &fileName) {
  return !fileName.empty() && unlink(fileName.c_str()) == 0;
}

bool RenameFile(const std::string &oldName, const std::string &newName) {
  if (oldName.empty() || newName.empty())
    return false;
  if (renameat2(AT_FDCWD, oldName.c_str(), AT_FDCWD, newName.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS)
    return false;
  // A file system without the no-replace rename: check, then rename.
  struct stat st;
  if (lstat(newName.c_str(), &st) == 0)
    return false;
  return rename(oldName.c_str(), newName.c_str()) == 0;
}

std::string GetCurrentDir() {
  std::string buffer(256, '\0');
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE)
      return std::string();
    buffer.resize(buffer.size() * 2);
  }
  return std::string(buffer.c_str());
}

bool SetCurrentDir(const std::string &dirName) { return chdir(dirName.c_str()) == 0; }

std::string ExtractFilePath(std::string_view fileName) {
  size_t slash = fileName.rfind(PathDelim);
  return slash == std::string_view::npos ? std::string()
                                         : std::string(fileName.substr(0, slash + 1));
}

std::string ExtractFileDir(std::string_view fileName) {
  size_t slash = fileName.rfind(PathDelim);
  if (slash == std::string_view::npos)
    return std::string();
  // The root keeps its delimiter.
  return std::string(fileName.substr(0, slash == 0 ? 1 : slash));
}

std::string ExtractFileName(std::string_view fileName) {
  size_t slash = fileName.rfind(PathDelim);
  return std::string(slash == std::string_view::npos ? fileName : fileName.substr(slash + 1));
}

namespace {
// Index of the extension's "." in fileName, or npos.
size_t ExtensionStart(std::string_view fileName) {
  size_t dot = fileName.rfind('.');
  size_t slash = fileName.rfind(PathDelim);
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return std::string_view::npos;
  return dot;
}
} // namespace

std::string ExtractFileExt(std::string_view fileName) {
  size_t dot = ExtensionStart(fileName);
  return dot == std::string_view::npos ? std::string() : std::string(fileName.substr(dot));
}

std::string ChangeFileExt(std::string_view fileName, std::string_view extension) {
  size_t dot = ExtensionStart(fileName);
  return std::string(fileName.substr(0, dot)) + std::string(extension);
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
  std::string out(path);
  if (out.empty() || out.back() != PathDelim)
    out += PathDelim;
  return out;
}

std::string ExcludeTrailingPathDelimiter(std::string_view path) {
  std::string out(path);
  if (!out.empty() && out.back() == PathDelim)
    out.pop_back();
  return out;
}

bool MatchesFilePattern(std::string_view name, std::string_view pattern) {
  if (pattern == "*.*")
    pattern = "*";
  // Greedy matching with one back-tracking point: linear in practice.
  size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' ||
                Text1252::UpperByte(static_cast<unsigned char>(pattern[p])) ==
                    Text1252::UpperByte(static_cast<unsigned char>(name[n])))) {
      ++p, ++n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*')
    ++p;
  return p == pattern.size();
}

int FindFirst(const std::string &path, int attr, TSearchRec &rec) {
  FindClose(rec);
  std::string dir = ExtractFilePath(path);
  std::string pattern = ExtractFileName(path);
  DIR *d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr)
    return errno;
  int exclude = ~attr & (faHidden | faSysFile | faVolumeID | faDirectory);
  while (dirent *entry = readdir(d)) {
    std::string name = entry->d_name;
    if (!MatchesFilePattern(name, pattern))
      continue;
    std::string full = dir + name;
    struct stat st;
    if (lstat(full.c_str(), &st) != 0)
      continue; // gone since the folder was read
    int a = 0;
    if (S_ISLNK(st.st_mode)) {
      a |= faSymLink;
      struct stat target;
      if (stat(full.c_str(), &target) == 0)
        st = target;
    }
    a |= S_ISDIR(st.st_mode) ? faDirectory : faArchive;
    if (name[0] == '.')
      a |= faHidden;
    if (access(full.c_str(), W_OK) != 0)
      a |= faReadOnly;
    if ((a & exclude) != 0)
      continue;
    rec.Pending.push_back({name, static_cast<int64_t>(st.st_size), a});
  }
  closedir(d);
  // Kept in reverse so that taking the next entry is cheap.
  std::reverse(rec.Pending.begin(), rec.Pending.end());
  return FindNext(rec);
}

int FindNext(TSearchRec &rec) {
  if (rec.Pending.empty())
    return ENOENT;
  TSearchRec::TFound next = std::move(rec.Pending.back());
  rec.Pending.pop_back();
  rec.Name = std::move(next.name);
  rec.Size = next.size;
  rec.Attr = next.attr;
  return 0;
}

void FindClose(TSearchRec &rec) {
  rec.Pending.clear();
  rec.Name.clear();
  rec.Size = 0;
  rec.Attr = 0;
}
