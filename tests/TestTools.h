// Helpers that tests of several libraries share: a temporary folder removed at
// the end, whole files read and written, bytes given as numbers, and the
// format settings of a Brazilian system.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>

#include "platform/system/FormatSettings.h"

namespace TestTools {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary directory, named after stem and
// removed with all it holds at the end.
class TTempFolder {
public:
  explicit TTempFolder(const std::string &stem = "vlx-test") {
    std::string pattern = (fs::temp_directory_path() / (stem + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
      throw std::runtime_error("cannot make a temporary folder " + pattern);
    path_ = pattern;
  }
  ~TTempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TTempFolder(const TTempFolder &) = delete;
  TTempFolder &operator=(const TTempFolder &) = delete;

  const fs::path &Path() const { return path_; }
  fs::path operator/(const std::string &name) const { return path_ / name; }
  // A folder inside this one, made if missing.
  fs::path Make(const std::string &name) const {
    fs::create_directories(path_ / name);
    return path_ / name;
  }

private:
  fs::path path_;
};

inline std::string ReadFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the file's content; a file that cannot be written fails the test.
inline void WriteFile(const fs::path &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out)
    throw std::runtime_error("cannot write " + path.string());
}

// The bytes of the given values, each taken modulo 256.
inline std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes)
    s += static_cast<char>(b);
  return s;
}

// The settings of base with the separators and short date of a Brazilian
// system: decimal comma, thousands dot, day first.
inline TFormatSettings BrazilianFormat(TFormatSettings base = {}) {
  base.DecimalSeparator = ',';
  base.ThousandSeparator = '.';
  base.ShortDateFormat = "dd/mm/yyyy";
  return base;
}

} // namespace TestTools
