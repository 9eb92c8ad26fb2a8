// The running process's temporary folder, program folder, command line and
// account name.
#include "platform/system/Process.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/system/Files.h"

std::string GetTempDir() {
  const char *dir = std::getenv("TMPDIR");
  return IncludeTrailingPathDelimiter(dir != nullptr && *dir != '\0' ? dir : "/tmp");
}

std::string GetProgramFileName() {
  std::vector<char> buffer(256);
  for (;;) {
    // readlink cuts a long name short without an error and adds no final NUL, so a result that
    // fills the buffer may be incomplete. A 256-byte name in the first buffer returns 256 and is
    // read again with 512.
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0)
      return std::string();
    if (static_cast<size_t>(n) < buffer.size())
      return std::string(buffer.data(), static_cast<size_t>(n));
    buffer.resize(buffer.size() * 2);
  }
}

namespace {

// A static inside the function is built on first use, so code that runs during static
// initialisation may call it too.
std::string &ProgramDirOverride() {
  static std::string dir;
  return dir;
}

// Program name first, then the arguments.
std::vector<std::string> &CommandLine() {
  static std::vector<std::string> line = [] {
    std::vector<std::string> items;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t start = 0;
    while (start < bytes.size()) {
      // Each argument ends with a NUL, and empty ones must keep their index: "prog\0\0x\0" gives
      // "prog", "" and "x".
      size_t end = bytes.find('\0', start);
      if (end == std::string::npos)
        end = bytes.size();
      items.push_back(bytes.substr(start, end - start));
      start = end + 1;
    }
    // Keeps the list from ever being empty; ParamCount would otherwise be -1, and SetCommandLine
    // relies on item 0 being the program name.
    if (items.empty())
      items.push_back(GetProgramFileName());
    return items;
  }();
  return line;
}

} // namespace

std::string GetProgramDir() {
  const std::string &dir = ProgramDirOverride();
  return dir.empty() ? ExtractFilePath(GetProgramFileName()) : IncludeTrailingPathDelimiter(dir);
}

void SetProgramDir(const std::string &dirName) { ProgramDirOverride() = dirName; }

int ParamCount() { return static_cast<int>(CommandLine().size()) - 1; }

std::string ParamStr(int index) {
  const std::vector<std::string> &line = CommandLine();
  return index >= 0 && static_cast<size_t>(index) < line.size() ? line[static_cast<size_t>(index)]
                                                                : std::string();
}

void SetCommandLine(std::vector<std::string> arguments) {
  std::vector<std::string> &line = CommandLine();
  // Drops the arguments of the system or of an earlier call but keeps the program name.
  line.resize(1);
  line.insert(line.end(), std::make_move_iterator(arguments.begin()),
              std::make_move_iterator(arguments.end()));
}

std::string NetworkUserName() {
  // sysconf gives -1 when the system states no limit, hence the fallback size.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd entry;
  struct passwd *found = nullptr;
  // getpwuid_r returns the error number itself. The strings of the entry lie in buffer, so the
  // name is copied out before returning.
  while (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE)
    buffer.resize(buffer.size() * 2);
  return found != nullptr && found->pw_name != nullptr ? std::string(found->pw_name)
                                                       : std::string();
}
