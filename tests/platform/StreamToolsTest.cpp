// The developer tools run as programs: the text and binary forms of definitions
// converted both ways, their faults, and what prepare_report tells its user.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/TestTools.h"

namespace {

namespace fs = std::filesystem;

// The status is the raw value from pclose, not the exit code. It is 0 only after a normal exit
// with code 0; for another code use WEXITSTATUS.
struct ToolRun {
  int status;
  std::string output;
};

// A tool of the build with the given arguments, its output and error text together.
ToolRun Tool(const std::string &name, const std::string &arguments) {
  // The arguments are appended as they are, so they must begin with a space and bring their own
  // quotes. The redirection puts error text into the pipe, which would otherwise carry standard
  // output alone.
  std::string command = std::string(VLX_BINARY_DIR) + "/tools/" + name + arguments + " 2>&1";
  FILE *pipe = popen(command.c_str(), "r");
  std::string output;
  char buf[256];
  // Reads until fread returns 0 at the end of the output. Closing earlier could cut off a tool
  // that is still writing.
  while (size_t n = fread(buf, 1, sizeof buf, pipe))
    output.append(buf, n);
  return {pclose(pipe), output};
}

ToolRun Tool(const std::string &name, const fs::path &in, const fs::path &out) {
  // The single quotes keep a path with spaces together as one argument for the shell.
  return Tool(name, " '" + in.string() + "' '" + out.string() + "'");
}

using TestTools::ReadFile;
using TestTools::WriteFile;

class StreamTools : public ::testing::Test {
protected:
  TestTools::TTempFolder dir{"stream_tools"};
};

TEST_F(StreamTools, RoundTripThroughFiles) {
  fs::path text = fs::path(VLX_SOURCE_DIR) / "tests/fixtures/definitions/every_spelling.txt";
  ASSERT_EQ(Tool("form2bin", text, dir / "a.bin").status, 0);
  ASSERT_EQ(Tool("bin2form", dir / "a.bin", dir / "a.txt").status, 0);
  ASSERT_EQ(Tool("form2bin", dir / "a.txt", dir / "b.bin").status, 0);
  ASSERT_EQ(Tool("bin2form", dir / "b.bin", dir / "b.txt").status, 0);
  // The fixture itself is not compared with a.txt, because the tools write one fixed spelling and
  // the source may use others. From the first binary on, nothing may change any more.
  EXPECT_EQ(ReadFile(dir / "a.bin"), ReadFile(dir / "b.bin"));
  EXPECT_EQ(ReadFile(dir / "a.txt"), ReadFile(dir / "b.txt"));
  EXPECT_EQ(ReadFile(dir / "a.bin").substr(0, 1), "\xFF");
}

TEST_F(StreamTools, FloatsKeepTheirDecimalValue) {
  // B is far below the smallest double, about 4.9e-324, so it would become 0 if the tool went
  // through a double.
  WriteFile(dir / "f.txt", "object F: TF\n  A = 25.4\n  B = 1.0E-4000\nend\n");
  ToolRun r = Tool("form2bin", dir / "f.txt", dir / "f.bin");
  ASSERT_EQ(r.status, 0) << r.output;
  std::string bytes = ReadFile(dir / "f.bin");
  // the extended nearest 25.4, not the one of the double nearest it
  EXPECT_NE(bytes.find("\x01"
                       "A\x05\x33\x33\x33\x33\x33\x33\x33\xCB\x03\x40"),
            std::string::npos);
  EXPECT_NE(bytes.find("\x01"
                       "B\x05\xC0\x05\x38\x4F\x86\x73\x3D\x9C\x17\x0C"),
            std::string::npos);
  ASSERT_EQ(Tool("bin2form", dir / "f.bin", dir / "back.txt").status, 0);
  // The spelling of B changes from 1.0E-4000 to 1e-4000, but not its value. A comes back without
  // extra digits.
  EXPECT_EQ(ReadFile(dir / "back.txt"), "object F: TF\n  A = 25.4\n  B = 1e-4000\nend\n");
}

TEST_F(StreamTools, PrepareReportSaysHowParametersReachIt) {
  // All three lack an OUTPUT: no arguments, a definition alone, and a definition with one
  // parameter.
  for (const char *arguments : {"", " def.bin", " def.bin A=1"}) {
    ToolRun r = Tool("prepare_report", arguments);
    EXPECT_NE(r.status, 0);
    // A search with rfind from position 0 can match only at the start, so 0 means that the output
    // begins with the usage line.
    EXPECT_EQ(r.output.rfind(
                  "usage: prepare_report [-d DIRECTORY] DEFINITION [NAME=VALUE...] OUTPUT...\n", 0),
              0u)
        << r.output;
    EXPECT_NE(r.output.find("bound to the read-only queries"), std::string::npos) << r.output;
  }
}

TEST_F(StreamTools, FaultsNameTheLineOrOffset) {
  WriteFile(dir / "bad.txt", "object F: TF\n  A = 1\n  B = 'open\nend\n");
  ToolRun r = Tool("form2bin", dir / "bad.txt", dir / "out.bin");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.output.find("Unterminated string on line 3"), std::string::npos) << r.output;
  // The text failed to parse, so no output file may be left that could be taken for a result.
  EXPECT_FALSE(fs::exists(dir / "out.bin"));

  fs::path text = fs::path(VLX_SOURCE_DIR) / "tests/fixtures/definitions/every_spelling.txt";
  ASSERT_EQ(Tool("form2bin", text, dir / "good.bin").status, 0);
  std::string bytes = ReadFile(dir / "good.bin");
  // Keeps the valid start, so the fault is met inside the definition and not in the header.
  WriteFile(dir / "cut.bin", bytes.substr(0, 100));
  r = Tool("bin2form", dir / "cut.bin", dir / "out.txt");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.output.find("Stream read error at byte offset"), std::string::npos) << r.output;

  // The definition's signature without the resource header that must stand before it, so the very
  // first byte is already wrong.
  WriteFile(dir / "nohdr.bin", "TPF0");
  r = Tool("bin2form", dir / "nohdr.bin", dir / "out.txt");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.output.find("Invalid stream format at byte offset 0"), std::string::npos) << r.output;

  r = Tool("bin2form", dir / "missing.bin", dir / "out.txt");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.output.find("cannot open"), std::string::npos);

  fs::create_directory(dir / "folder.bin");
  r = Tool("bin2form", dir / "folder.bin", dir / "out.txt");
  // WEXITSTATUS is needed because the status is a raw wait status. It checks the exact code, where
  // the cases above only ask for a failure.
  EXPECT_EQ(WEXITSTATUS(r.status), 1) << r.output;
  EXPECT_NE(r.output.find("cannot open " + (dir / "folder.bin").string() + ": Cannot open file"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("Is a directory"), std::string::npos) << r.output;
}

} // namespace
