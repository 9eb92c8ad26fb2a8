// Runs one test of this program again in a child process, for tests that must
// see a fresh process (the locale at start-up, libraries not yet loaded):
//
//   CHILD_TEST(Suite, NameInChild) { ... }   // exists only in a child started for it
//   EXPECT_TRUE(RunTestInChild("Suite.NameInChild", {"LANG=C"}));
#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

// Names the one child test a child process is started for.
inline constexpr char ChildTestVariable[] = "VLX_CHILD_TEST";

class ChildOnlyTest : public ::testing::Test {
public:
  explicit ChildOnlyTest(void (*body)()) : body_(body) {}
  void TestBody() override { body_(); }

private:
  void (*body_)();
};

// Registers the test only in the child that names it, so that a normal run
// neither lists it nor reports it as skipped.
inline bool RegisterChildTest(const char *suite, const char *name, const char *file, int line,
                              void (*body)()) {
  const char *wanted = std::getenv(ChildTestVariable);
  if (wanted == nullptr || std::string(suite) + "." + name != wanted)
    return false;
  // Made as a plain test, so that it may share its suite with TEST cases.
  ::testing::RegisterTest(suite, name, nullptr, nullptr, file, line,
                          [body]() -> ::testing::Test * { return new ChildOnlyTest(body); });
  return true;
}

#define CHILD_TEST(suite, name)                                                                    \
  static void suite##_##name##_ChildBody();                                                        \
  [[maybe_unused]] static const bool suite##_##name##_ChildRegistered =                            \
      RegisterChildTest(#suite, #name, __FILE__, __LINE__, &suite##_##name##_ChildBody);           \
  static void suite##_##name##_ChildBody()

// This process's own environment, for a child that must see it as it stands.
inline std::vector<std::string> CurrentEnvironment() {
  std::vector<std::string> env;
  for (char **e = environ; *e; ++e)
    env.emplace_back(*e);
  return env;
}

// Runs the child test "Suite.Name" with exactly the environment env ("NAME=value"
// lines, to which the child's mark is added). It succeeds only when the child
// exits with status 0 and reports that exactly one test ran and passed: a test
// renamed away, skipped or matched twice does not pass vacuously.
inline ::testing::AssertionResult RunTestInChild(const std::string &test,
                                                 std::vector<std::string> env) {
  if (std::getenv(ChildTestVariable) != nullptr)
    return ::testing::AssertionFailure() << "a child test starts no child of its own";
  const std::string mark = std::string(ChildTestVariable) + "=";
  std::erase_if(env, [&](const std::string &e) { return e.rfind(mark, 0) == 0; });
  env.push_back(mark + test);
  std::vector<char *> envp;
  for (std::string &e : env)
    envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe";
  std::string filterArg = "--gtest_filter=" + test;
  std::string colorArg = "--gtest_color=no";
  char *argv[] = {self.data(), filterArg.data(), colorArg.data(), nullptr};

  int out[2];
  if (pipe(out) != 0)
    return ::testing::AssertionFailure() << "no pipe for the child";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  pid_t pid;
  int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string output;
  char buf[4096];
  while (spawned == 0) {
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n > 0)
      output.append(buf, static_cast<size_t>(n));
    else if (n == 0 || errno != EINTR)
      break;
  }
  close(out[0]);
  if (spawned != 0)
    return ::testing::AssertionFailure() << "the child could not start";
  int status = 0;
  if (waitpid(pid, &status, 0) != pid)
    return ::testing::AssertionFailure() << "the child was lost";
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return ::testing::AssertionFailure()
           << "the child for " << test << " ended with status " << status << ":\n"
           << output;
  if (output.find("\n[  PASSED  ] 1 test.\n") == std::string::npos)
    return ::testing::AssertionFailure() << "the child did not run exactly " << test << ":\n"
                                         << output;
  return ::testing::AssertionSuccess();
}
