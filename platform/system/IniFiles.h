// INI files with the private-profile behaviour: section and key names ignore
// case, values are trimmed and lose one pair of surrounding quotes, the first
// of duplicate sections or keys wins, ";" starts a comment line, a leading
// UTF-8 byte-order mark is skipped, and a missing file or key gives the
// default (a folder in the file's place raises EFOpenError). Every call reads
// the file afresh and every write stores it at once, so readers always see
// what is on disk.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Exceptions.h"

class TStrings;

VLX_DECLARE_EXCEPTION(EIniFileException, Exception)

// The lines of one INI text, as read and as written back: lines that are not
// touched keep their bytes.
class TIniLines {
public:
  explicit TIniLines(std::string_view bytes = {});
  // Lines joined with CR LF.
  std::string Bytes() const;

  // The value of the first key of that name in the first section of that
  // name; nothing when either is missing or the key line has no "=".
  std::optional<std::string> Value(std::string_view section, std::string_view key) const;
  // Names of the sections and of a section's keys, each once, in file order,
  // spelled as first met.
  std::vector<std::string> Sections() const;
  std::vector<std::string> Keys(std::string_view section) const;
  bool HasSection(std::string_view section) const;

  // Replaces the value of the key's first line, or adds the key after the
  // section's last key, or adds the section at the end.
  void Write(std::string_view section, std::string_view key, std::string_view value);
  void DeleteKey(std::string_view section, std::string_view key);
  // Removes every section of that name with its lines.
  void EraseSection(std::string_view section);

private:
  enum TKind { lkOther, lkSection, lkKey };
  struct TLine {
    std::string raw;
    TKind kind = lkOther;
    std::string name;  // section or key name, trimmed
    std::string value; // key value, trimmed, quotes kept
    bool hasValue = false;
  };
  static TLine ParseLine(std::string_view raw);
  // First header line of the section, or -1.
  int FindSection(std::string_view section) const;
  // End (exclusive) of the section whose header is at line index header.
  size_t SectionEnd(size_t header) const;
  int FindKey(std::string_view section, std::string_view key) const;

  std::vector<TLine> lines_;
};

class TIniFile {
public:
  explicit TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}
  const std::string &FileName() const { return fileName_; }

  std::string ReadString(std::string_view section, std::string_view ident,
                         std::string_view def) const;
  // An integer value ("0x" hexadecimal allowed); the default when it is not one.
  int32_t ReadInteger(std::string_view section, std::string_view ident, int32_t def) const;
  // A Boolean is stored as an integer: any value but 0 is true.
  bool ReadBool(std::string_view section, std::string_view ident, bool def) const;
  // A number in the current format settings; the default when it is not one.
  double ReadFloat(std::string_view section, std::string_view ident, double def) const;
  void ReadSection(std::string_view section, TStrings &keys) const;
  void ReadSections(TStrings &sections) const;
  // Lines key=value of the section.
  void ReadSectionValues(std::string_view section, TStrings &values) const;
  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view ident) const;

  // Raise EIniFileException "Unable to write to <file>" when the file cannot
  // be stored.
  void WriteString(std::string_view section, std::string_view ident, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view ident, int32_t value);
  void WriteBool(std::string_view section, std::string_view ident, bool value);
  void WriteFloat(std::string_view section, std::string_view ident, double value);
  void DeleteKey(std::string_view section, std::string_view ident);
  void EraseSection(std::string_view section);

private:
  TIniLines Load() const;
  void Store(const TIniLines &lines);

  std::string fileName_;
};
