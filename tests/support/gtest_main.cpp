// The main of every GoogleTest program of the project, in place of GoogleTest's own
// gtest_main, so that a program that tested nothing never ends as if it passed:
//
// - GoogleTest settings in the environment (GTEST_FILTER, GTEST_TOTAL_SHARDS and
//   GTEST_SHARD_INDEX, GTEST_REPEAT, TESTBRIDGE_TEST_ONLY ...) are removed and the flags
//   GoogleTest took from them set back: a variable left in a developer's shell (and Wine
//   passes the caller's environment on) must not quietly narrow the run. Only the command
//   line, which CTest writes, selects;
// - a run in which no test passed (none selected, or every one skipped) ends with exit
//   code 1 and says so. Listing the tests (--gtest_list_tests) runs none and is no run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#define VELMORIN_ENVIRONMENT _environ
#else
extern char** environ;
#define VELMORIN_ENVIRONMENT environ
#endif

namespace {

bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Removes every variable named GTEST_... or TESTBRIDGE_... from this process's environment
// (the names are collected first: removing one changes the table being read) and returns
// whether there was one.
bool ClearGoogleTestEnvironment() {
  std::vector<std::string> names;
  for (char** entry = VELMORIN_ENVIRONMENT; entry != nullptr && *entry != nullptr; ++entry) {
    if (!StartsWith(*entry, "GTEST_") && !StartsWith(*entry, "TESTBRIDGE_")) continue;
    const char* equals = std::strchr(*entry, '=');
    if (equals != nullptr) names.emplace_back(*entry, equals - *entry);
  }
  for (const std::string& name : names) {
    std::fprintf(stderr, "gtest main: %s in the environment is not taken (the command line selects)\n",
                 name.c_str());
#ifdef _WIN32
    _putenv((name + "=").c_str());  // "NAME=" removes NAME
#else
    unsetenv(name.c_str());
#endif
  }
  return !names.empty();
}

// GoogleTest takes its flags' defaults from the environment before main runs: the flags
// that select, repeat or stop the tests go back to GoogleTest's own defaults (the command
// line, read next, still sets them).
void ResetFlagsTakenFromEnvironment() {
  GTEST_FLAG_SET(filter, "*");
  GTEST_FLAG_SET(also_run_disabled_tests, false);
  GTEST_FLAG_SET(repeat, 1);
  GTEST_FLAG_SET(fail_fast, false);
  GTEST_FLAG_SET(shuffle, false);
  GTEST_FLAG_SET(break_on_failure, false);
  GTEST_FLAG_SET(throw_on_failure, false);
  GTEST_FLAG_SET(catch_exceptions, true);
  GTEST_FLAG_SET(output, "");
}

}  // namespace

int main(int argc, char** argv) {
  if (ClearGoogleTestEnvironment()) ResetFlagsTakenFromEnvironment();
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  if (GTEST_FLAG_GET(list_tests)) return result;
  const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
  if (result == 0 && unit.successful_test_count() == 0) {
    std::fprintf(stderr, "gtest main: FAILED: no test ran and passed (%d selected, %d skipped): this run tested nothing\n",
                 unit.test_to_run_count(), unit.skipped_test_count());
    return 1;
  }
  return result;
}
