// INI files with the private-profile behaviour.
#include "platform/system/IniFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/system/Format.h"
#include "platform/system/Streams.h"
#include "platform/system/StringList.h"
#include "platform/system/Strings.h"

namespace {

// Parses INI text into a list of lines, answers lookups and edits on that list, and reads and
// writes the file behind it. Each line keeps its raw text beside the parsed name and value, so
// comments, blank lines and untouched entries go back as they were read. Section and key names go
// through the same case-insensitive comparison everywhere. The file class here works without a
// parsed copy between calls: a read loads the whole file, and a write loads it, changes one thing
// and stores all of it.
bool IsIniBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

// The result is a view into the caller's text, so it must be copied before that text goes away.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsIniBlank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && IsIniBlank(s.back()))
    s.remove_suffix(1);
  return s;
}

// One pair of matching quotes around the value is not part of it.
std::string StripQuotes(const std::string &value) {
  // The length test keeps a lone quote character from counting as both ends. '"a"' loses only its
  // outer pair and gives "a" with the double quotes, while a value with unlike ends stays whole.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

} // namespace

// ---- TIniLines

TIniLines::TLine TIniLines::ParseLine(std::string_view raw) {
  TLine line;
  line.raw = std::string(raw);
  std::string_view text = TrimBlanks(raw);
  if (text.empty() || text.front() == ';')
    return line;
  // A "[" without a closing "]" falls through and is read as a key: "[abc=1" gives the key "[abc"
  // with the value 1. Text after the "]" stays in raw only.
  if (text.front() == '[') {
    size_t close = text.find(']');
    if (close != std::string_view::npos) {
      line.kind = lkSection;
      line.name = std::string(TrimBlanks(text.substr(1, close - 1)));
      return line;
    }
  }
  line.kind = lkKey;
  // The first "=" splits the line, so "a = b=c" gives the name "a" and the value "b=c". Without
  // one the line is a bare key, which hasValue tells apart from a key with an empty value.
  size_t eq = text.find('=');
  if (eq == std::string_view::npos) {
    line.name = std::string(text);
  } else {
    line.name = std::string(TrimBlanks(text.substr(0, eq)));
    line.value = std::string(TrimBlanks(text.substr(eq + 1)));
    line.hasValue = true;
  }
  return line;
}

TIniLines::TIniLines(std::string_view bytes) {
  // An editor's UTF-8 byte-order mark is no part of the first line's text,
  // but stays in its bytes for writing back.
  constexpr std::string_view bom = "\xEF\xBB\xBF";
  size_t pos = bytes.starts_with(bom) ? bom.size() : 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", pos);
    if (end == std::string_view::npos)
      end = bytes.size();
    lines_.push_back(ParseLine(bytes.substr(pos, end - pos)));
    // Only a first line that follows a skipped mark can start at this offset. The size test is
    // needed because a later line may start there too, as "b" does in "a\r\nb".
    if (lines_.size() == 1 && pos == bom.size())
      lines_.back().raw.insert(0, bom);
    pos = end;
    // CR, LF and CR LF each end one line. An end of line at the very end of the bytes adds no
    // empty line after it.
    if (pos < bytes.size() && bytes[pos] == '\r')
      ++pos;
    if (pos < bytes.size() && bytes[pos] == '\n')
      ++pos;
  }
}

// Line ends are not kept from the input: every line, the last included, is written with CR LF.
std::string TIniLines::Bytes() const {
  std::string out;
  for (const auto &line : lines_) {
    out += line.raw;
    out += "\r\n";
  }
  return out;
}

// The first header of that name wins, so key lookups don't see the keys under a repeated header.
int TIniLines::FindSection(std::string_view section) const {
  for (size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].kind == lkSection && AnsiSameText(lines_[i].name, section))
      return static_cast<int>(i);
  return -1;
}

// Gives the index one past the section's last line, which is the next header or the end of the
// list.
size_t TIniLines::SectionEnd(size_t header) const {
  size_t i = header + 1;
  while (i < lines_.size() && lines_[i].kind != lkSection)
    ++i;
  return i;
}

// The search starts below a header, so keys above the first section are never found.
int TIniLines::FindKey(std::string_view section, std::string_view key) const {
  int header = FindSection(section);
  if (header < 0)
    return -1;
  size_t end = SectionEnd(header);
  for (size_t i = header + 1; i < end; ++i)
    if (lines_[i].kind == lkKey && AnsiSameText(lines_[i].name, key))
      return static_cast<int>(i);
  return -1;
}

// A bare key gives no value, while "key=" gives an empty one. Quotes come off only here; the
// stored line keeps them.
std::optional<std::string> TIniLines::Value(std::string_view section, std::string_view key) const {
  int i = FindKey(section, key);
  if (i < 0 || !lines_[i].hasValue)
    return std::nullopt;
  return StripQuotes(lines_[i].value);
}

std::vector<std::string> TIniLines::Sections() const {
  std::vector<std::string> names;
  // The distance from the first element is the line's index, so a name is listed only at its first
  // header. This needs the loop to go by reference.
  for (const auto &line : lines_)
    if (line.kind == lkSection && FindSection(line.name) == static_cast<int>(&line - &lines_[0]))
      names.push_back(line.name);
  return names;
}

std::vector<std::string> TIniLines::Keys(std::string_view section) const {
  std::vector<std::string> names;
  int header = FindSection(section);
  if (header < 0)
    return names;
  size_t end = SectionEnd(header);
  for (size_t i = header + 1; i < end; ++i) {
    if (lines_[i].kind != lkKey)
      continue;
    bool seen = false;
    for (const auto &name : names)
      seen = seen || AnsiSameText(name, lines_[i].name);
    if (!seen)
      names.push_back(lines_[i].name);
  }
  return names;
}

// A header alone is enough here, unlike TIniFile::SectionExists, which wants a key.
bool TIniLines::HasSection(std::string_view section) const { return FindSection(section) >= 0; }

void TIniLines::Write(std::string_view section, std::string_view key, std::string_view value) {
  int found = FindKey(section, key);
  if (found >= 0) {
    TLine &line = lines_[found];
    // The key keeps the spelling it has in the file, but blanks around "=" are dropped.
    line = ParseLine(line.name + "=" + std::string(value));
    return;
  }
  TLine added = ParseLine(std::string(key) + "=" + std::string(value));
  int header = FindSection(section);
  if (header < 0) {
    // A blank line sets the new section apart, unless the list is empty or already ends with one.
    if (!lines_.empty() && !TrimBlanks(lines_.back().raw).empty())
      lines_.push_back(ParseLine(""));
    std::string name(1, '[');
    name.append(section);
    name += ']';
    lines_.push_back(ParseLine(name));
    lines_.push_back(added);
    return;
  }
  // The new key goes after the section's last key, ahead of trailing blank lines and comments.
  // With the header at 4, keys at 5 and 6 and a blank at 7, it goes in at 7. A section without
  // keys gets it right below the header.
  size_t at = header + 1;
  size_t end = SectionEnd(header);
  for (size_t i = header + 1; i < end; ++i)
    if (lines_[i].kind == lkKey)
      at = i + 1;
  lines_.insert(lines_.begin() + at, added);
}

void TIniLines::DeleteKey(std::string_view section, std::string_view key) {
  int found = FindKey(section, key);
  if (found >= 0)
    lines_.erase(lines_.begin() + found);
}

void TIniLines::EraseSection(std::string_view section) {
  // Erasing shifts the indexes, so the header is looked up again each round, until no section of
  // that name is left.
  for (int header = FindSection(section); header >= 0; header = FindSection(section))
    lines_.erase(lines_.begin() + header, lines_.begin() + SectionEnd(header));
}

// ---- TIniFile

TIniLines TIniFile::Load() const {
  // A file that is missing or may not be read gives every default; a folder
  // or anything else in its place is an error naming it.
  if (::access(fileName_.c_str(), R_OK) != 0)
    return TIniLines();
  TFileStream file(fileName_, fmOpenRead);
  TMemoryStream bytes;
  bytes.LoadFromStream(file);
  // The lines copy their text, so the buffer may end with this function.
  return TIniLines(std::string_view(reinterpret_cast<const char *>(bytes.Memory()),
                                    static_cast<size_t>(bytes.Size())));
}

void TIniFile::Store(const TIniLines &lines) {
  // Written beside the file and renamed over it, so that a failed write never
  // leaves half a file behind; an existing file keeps its permissions.
  std::string bytes = lines.Bytes();
  // This always throws, so no caller goes on after it. Where cleanup comes first, the reason is
  // copied beforehand, as close and unlink may change errno.
  auto fail = [this](const std::string &why) {
    throw EIniFileException("Unable to write to " + fileName_ + ": " + why);
  };
  mode_t mode = 0644;
  struct stat st;
  // The mask drops the file type and keeps the permission bits. A new file gets 0644, since
  // mkstemp creates its file for the owner alone.
  if (stat(fileName_.c_str(), &st) == 0)
    mode = st.st_mode & 07777;
  // The same folder keeps the rename within one file system. mkstemp needs the six X at the end
  // and overwrites them in place.
  std::string temp = fileName_ + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0)
    fail(std::strerror(errno));
  size_t done = 0;
  while (done < bytes.size()) {
    // A write may take only part: if 6 of 10 bytes go out, the next round starts at 6. A result of
    // zero counts as failure, or the loop might never end.
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      std::string why = std::strerror(errno);
      close(fd);
      unlink(temp.c_str());
      fail(why);
    }
    done += static_cast<size_t>(n);
  }
  // The order matters: close can still report a failed write, so the rename comes last and the old
  // file stays until then.
  if (fchmod(fd, mode) != 0 || close(fd) != 0 || rename(temp.c_str(), fileName_.c_str()) != 0) {
    std::string why = std::strerror(errno);
    unlink(temp.c_str());
    fail(why);
  }
}

std::string TIniFile::ReadString(std::string_view section, std::string_view ident,
                                 std::string_view def) const {
  auto value = Load().Value(section, ident);
  // The default stands in only for a missing or bare key; "key=" reads as empty text.
  return value ? *value : std::string(def);
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view ident, int32_t def) const {
  return StrToIntDef(ReadString(section, ident, ""), def);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view ident, bool def) const {
  // Any number but zero is true, so "2" is true, while text that is no integer, such as "yes",
  // gives the default.
  return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(std::string_view section, std::string_view ident, double def) const {
  // The decimal separator comes from the process-wide settings, here and in WriteFloat.
  return StrToFloatDef(ReadString(section, ident, ""), def);
}

void TIniFile::ReadSection(std::string_view section, TStrings &keys) const {
  keys.Clear();
  for (const auto &name : Load().Keys(section))
    keys.Add(name);
}

void TIniFile::ReadSections(TStrings &sections) const {
  sections.Clear();
  for (const auto &name : Load().Sections())
    sections.Add(name);
}

void TIniFile::ReadSectionValues(std::string_view section, TStrings &values) const {
  values.Clear();
  // One load serves both names and values, so they come from the same state of the file. A bare
  // key is listed as "name=".
  TIniLines lines = Load();
  for (const auto &name : lines.Keys(section))
    values.Add(name + "=" + lines.Value(section, name).value_or(""));
}

// A section counts as there when it holds a key, as the library asks it.
bool TIniFile::SectionExists(std::string_view section) const {
  return !Load().Keys(section).empty();
}

// A bare key counts as there, although ReadString gives the default for it.
bool TIniFile::ValueExists(std::string_view section, std::string_view ident) const {
  for (const auto &name : Load().Keys(section))
    if (AnsiSameText(name, ident))
      return true;
  return false;
}

void TIniFile::WriteString(std::string_view section, std::string_view ident,
                           std::string_view value) {
  TIniLines lines = Load();
  lines.Write(section, ident, value);
  Store(lines);
}

void TIniFile::WriteInteger(std::string_view section, std::string_view ident, int32_t value) {
  WriteString(section, ident, IntToStr(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

void TIniFile::WriteFloat(std::string_view section, std::string_view ident, double value) {
  WriteString(section, ident, FloatToStr(value));
}

void TIniFile::DeleteKey(std::string_view section, std::string_view ident) {
  TIniLines lines = Load();
  lines.DeleteKey(section, ident);
  // The file is stored even when no key matched, which creates it if it was missing. EraseSection
  // does the same.
  Store(lines);
}

void TIniFile::EraseSection(std::string_view section) {
  TIniLines lines = Load();
  lines.EraseSection(section);
  Store(lines);
}
