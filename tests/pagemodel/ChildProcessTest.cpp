// Tests run in a child process: the child proves that it ran the one test it
// was started for, and child-only tests stay out of a normal run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/ChildProcess.h"

namespace {

CHILD_TEST(ChildProcess, PassesInChild) { EXPECT_NE(std::getenv(ChildTestVariable), nullptr); }

CHILD_TEST(ChildProcess, SkipsInChild) { GTEST_SKIP() << "a skipped test proves nothing"; }

CHILD_TEST(ChildProcess, FailsInChild) { ADD_FAILURE() << "failing on purpose"; }

TEST(ChildProcess, OnlyTheOneTestRunAndPassedCounts) {
  EXPECT_TRUE(RunTestInChild("ChildProcess.PassesInChild", {}));
  struct Case {
    const char *test, *why;
  } refused[] = {
      {"ChildProcess.RenamedInChild", "no such test"},
      {"ChildProcess.SkipsInChild", "skipped"},
      {"ChildProcess.FailsInChild", "failed"},
      {"ChildProcess.*InChild", "no test has that name"},
      {"ChildProcess.OnlyTheOneTestRunAndPassedCounts", "not a child test"},
  };
  for (const Case &c : refused)
    EXPECT_FALSE(RunTestInChild(c.test, {})) << c.why;
}

TEST(ChildProcess, ChildTestsAreNotPartOfANormalRun) {
  const ::testing::UnitTest &unit = *::testing::UnitTest::GetInstance();
  for (int i = 0; i < unit.total_test_suite_count(); ++i) {
    const ::testing::TestSuite &suite = *unit.GetTestSuite(i);
    for (int j = 0; j < suite.total_test_count(); ++j)
      EXPECT_EQ(std::string(suite.GetTestInfo(j)->name()).find("InChild"), std::string::npos)
          << suite.name() << "." << suite.GetTestInfo(j)->name();
  }
}

} // namespace
