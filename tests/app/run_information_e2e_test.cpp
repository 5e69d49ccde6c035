// Asked for help or the version, przelicz says it and does nothing else; any other single
// argument is the parameter it ignores, and the job runs.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e_support.h"

namespace przelicz::e2e {
namespace {

// A table whose recalculation would change its first record and then end in an error that
// writes error.log: a run that did anything at all leaves a trace.
std::string tableThatARunChanges() {
  return priceTableBytes(
      {{false, "Kawa", "12.35", "", "22", ""}, {false, "Za szeroka", "9999999.99", "", "22", ""}});
}

size_t entries(const std::string& dir) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

TEST(RunInformationE2eTest, HelpAndVersionOpenNothing) {
  const std::string table = tableThatARunChanges();
  for (const char* asked : {"--help", "-h", "/?", "--version", "-V"}) {
    SCOPED_TRACE(asked);
    TempDir dir;
    writeFile(dir.file("AS.DBF"), table);
    RunResult run = runPrzelicz(dir.path(), {.args = {asked}, .timeoutMs = 10000});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string a(asked);
    if (a == "--version" || a == "-V") {
      EXPECT_EQ(run.out.rfind("przelicz ", 0), 0u) << run.out;
      EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out;  // one line
    } else {
      // Each system's program speaks of its own exit codes and manual.
#ifdef _WIN32
      const char* const own[] = {"%ERRORLEVEL%", "0xC000013A", "PRZELICZ.TXT", "set TAVISOR="};
      const char* const foreign[] = {"man przelicz", "SIGTERM", "128+n"};
#else
      const char* const own[] = {"Outcomes and exit codes", "128+n", "man przelicz"};
      const char* const foreign[] = {"%ERRORLEVEL%"};
#endif
      for (const char* part : own)
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
      for (const char* part : {"Usage: przelicz", "AS.DBF", "TAVISOR"})
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
      for (const char* part : foreign)
        EXPECT_EQ(run.out.find(part), std::string::npos) << part << "\n" << run.out;
    }
    EXPECT_LT(run.elapsedMs, 4000);  // no message window waited for
    EXPECT_EQ(readFile(dir.file("AS.DBF")), table);
    EXPECT_EQ(entries(dir.path()), 1u);  // no error.log, nothing else
  }
}

TEST(RunInformationE2eTest, AnyOtherArgumentIsTheIgnoredParameter) {
  const std::string table = tableThatARunChanges();
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--HELP"},
                                               {"-v"},
                                               {"--helpme"},
                                               {"help"},
                                               {"--help", "x"},
                                               {"x", "-V"}}) {
    SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args.back() : ""));
    TempDir dir;
    writeFile(dir.file("AS.DBF"), table);
    RunResult run = runPrzelicz(dir.path(), {.args = args});
    EXPECT_EQ(run.exitCode, 1) << run.err;  // the job ran into the price too wide
    EXPECT_EQ(run.out.find("Usage"), std::string::npos);
    EXPECT_EQ(readPriceTable(readFile(dir.file("AS.DBF")))[0].fields[2], expectedCenam("12.35"));
    EXPECT_TRUE(std::filesystem::exists(dir.file("error.log")));
  }
}

}  // namespace
}  // namespace przelicz::e2e
