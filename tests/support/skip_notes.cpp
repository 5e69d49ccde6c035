// ctest reports a skipped test as "Skipped" without its reason. Every test program notes
// each skip with its reason in a file of the build folder, one line "Suite.Test: reason";
// after the run ctest lists the file (cmake/skipped_tests.cmake, called from
// CTestCustom.cmake) and starts the next run without it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

class SkipNotes : public ::testing::EmptyTestEventListener {
  // The test's name is taken at its start: a part result is reported while googletest holds
  // the lock that current_test_info() would take.
  void OnTestStart(const ::testing::TestInfo& test) override {
    test_ = std::string(test.test_suite_name()) + "." + test.name();
  }
  void OnTestPartResult(const ::testing::TestPartResult& result) override {
    if (!result.skipped()) return;
    std::string line = test_.empty() ? "?" : test_;
    std::string reason = result.message();
    for (char& c : reason) c = c == '\n' || c == '\r' ? ' ' : c;
    line += ": " + (reason.empty() ? std::string("(no reason given)") : reason) + "\n";
    // One write in append mode: lines of test programs that run at once do not mix.
    if (std::FILE* notes = std::fopen(PRZELICZ_BUILD_DIR "/Testing/Temporary/skipped.txt", "a")) {
      std::fwrite(line.data(), 1, line.size(), notes);
      std::fclose(notes);
    }
  }

  std::string test_;
};

const bool installed = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new SkipNotes);
  return true;
}();

}  // namespace
