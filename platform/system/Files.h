// Files and folders as the run-time library offers them: tests, deletion and
// renaming, file name parts, the current folder, and searching a folder for
// names that match a pattern without regard to case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr char PathDelim = '/';

// True for an existing entry that is not a folder (links are followed).
bool FileExists(const std::string &fileName);
bool DirectoryExists(const std::string &dirName);
// False when the file could not be deleted (a folder is never deleted).
bool DeleteFile(const std::string &fileName);
// False when the old name is missing or the new name already exists: an
// existing file is never replaced.
bool RenameFile(const std::string &oldName, const std::string &newName);

std::string GetCurrentDir();
bool SetCurrentDir(const std::string &dirName);

// Name parts: the path keeps its final delimiter, the folder does not; the
// extension starts at the last "." of the name part ("" when there is none).
std::string ExtractFilePath(std::string_view fileName);
std::string ExtractFileDir(std::string_view fileName);
std::string ExtractFileName(std::string_view fileName);
std::string ExtractFileExt(std::string_view fileName);
// Replaces the extension (or appends one when there is none).
std::string ChangeFileExt(std::string_view fileName, std::string_view extension);
std::string IncludeTrailingPathDelimiter(std::string_view path);
std::string ExcludeTrailingPathDelimiter(std::string_view path);

// Pattern of a file search: "*" stands for any run of characters, "?" for
// one; letters match without regard to case; "*.*" matches every name.
bool MatchesFilePattern(std::string_view name, std::string_view pattern);

// Attributes of a found entry.
constexpr int faReadOnly = 0x01;
constexpr int faHidden = 0x02; // names starting with "."
constexpr int faSysFile = 0x04;
constexpr int faVolumeID = 0x08;
constexpr int faDirectory = 0x10;
constexpr int faArchive = 0x20; // every entry that is not a folder
constexpr int faAnyFile = 0x3F;
constexpr int faSymLink = 0x400; // reported, never filtered

struct TSearchRec {
  std::string Name;
  int64_t Size = 0;
  int Attr = 0;

  // The entries left to report; FindFirst takes a snapshot of the folder.
  struct TFound {
    std::string name;
    int64_t size;
    int attr;
  };
  std::vector<TFound> Pending;
};

// Searches the folder of path (the current one when path names none) for
// names matching the name part of path. Hidden entries, folders and system
// entries are only reported when attr asks for them. Answers 0 when an entry
// was found (then in rec), else an error number (ENOENT when none matched).
int FindFirst(const std::string &path, int attr, TSearchRec &rec);
int FindNext(TSearchRec &rec);
void FindClose(TSearchRec &rec);
