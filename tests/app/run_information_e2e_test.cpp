// Asked for help or the version, przelicz says it and does nothing else; any other single
// argument is the parameter it ignores, and the job runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "e2e_support.h"
#include "platform/files.h"
#include "support/table_holder.h"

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

// //INFO ends every run with one line of what it did, the last line of the error output, and
// its counts are the table's: the records that are not deleted, in each pass. The four runs
// go side by side, since two of them wait for their messages.
TEST(RunInformationE2eTest, InfoEndsEachOutcomeWithOneLineOfWhatItDid) {
  std::vector<PriceRecord> records = manyRecords(2000);  // every tenth deleted
  const std::string visible = std::to_string(records.size() - records.size() / 10);
  std::vector<PriceRecord> failing = {{false, "Kawa", "12.35", "", "22", ""},
                                      {false, "Herbata", "1.00", "", "8", ""},
                                      {false, "Za szeroka", "9999999.99", "", "22", ""}};
  const std::string guard = "guard: (lease|sentinel only \\([^)]*\\)|share modes)";
  const std::string seconds = ", [0-9]+\\.[0-9]{2} s";
  struct Case {
    const char* name;
    std::string table;  // empty: no table
    bool held;
    std::string line;  // the last line, as a regular expression
    int exitCode;
  } cases[] = {
      {"recalculated", priceTableBytes(records), false,
       "as\\.dbf: " + visible + " records recalculated \\(pass 1 " + visible + ", pass 2 " +
           visible + "\\), " + guard + seconds,
       0},
      {"absent", "", false, "as\\.dbf: absent, nothing done" + seconds, 0},
      {"refused", priceTableBytes(records), true,
       "as\\.dbf: in use by another program, not changed" + seconds, 0},
      {"error", priceTableBytes(failing), false,
       "as\\.dbf: ended by an error \\(exit code 1\\) in pass 1, 0 records recalculated \\(pass "
       "1 2\\), " +
           guard + seconds,
       1},
  };
  struct Running {
    TempDir dir;
    std::unique_ptr<testing::TableHolder> holder;
    std::unique_ptr<testing::ChildProcess> run;
  };
  std::vector<Running> runs(std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    Running& r = runs[i];
    if (!cases[i].table.empty()) writeFile(r.dir.file("AS.DBF"), cases[i].table);
    if (cases[i].held) {
      r.holder = std::make_unique<testing::TableHolder>(r.dir.file("AS.DBF"), FileShare::Shared);
      ASSERT_TRUE(r.holder->holding) << r.holder->answer;
    }
    r.run = startPrzelicz(r.dir.path(), {.args = {"//INFO"}});
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    std::string out, err;
    runs[i].run->collectOutput(60000, out, err);
    err = withLineFeeds(err);
    EXPECT_EQ(runs[i].run->wait(), cases[i].exitCode) << err;
    ASSERT_FALSE(err.empty());
    ASSERT_EQ(err.back(), '\n');
    std::string last = err.substr(0, err.size() - 1);
    last = last.substr(last.rfind('\n') + 1);
    EXPECT_TRUE(std::regex_match(last, std::regex(cases[i].line))) << err;
  }
  // Without the switch a recalculation writes nothing at all.
  TempDir quiet;
  writeFile(quiet.file("AS.DBF"), priceTableBytes(records));
  RunResult run = runPrzelicz(quiet.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace przelicz::e2e
