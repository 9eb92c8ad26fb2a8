// Runs this test program again in a child process, for tests that must see a
// fresh process (the locale at start-up, libraries not yet loaded).
#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

// Runs the tests that filter names with exactly the environment env ("NAME=value"
// lines); true when the child ran and exited with status 0.
inline bool RunTestsInChild(const std::string &filter, std::vector<std::string> env) {
  std::vector<char *> envp;
  for (std::string &e : env)
    envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe";
  std::string filterArg = "--gtest_filter=" + filter;
  char *argv[] = {self.data(), filterArg.data(), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
    return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid)
    return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
