// Tables whose names differ only in case, side by side in one folder, as a POSIX file
// system allows: the table that the presence check finds is the one recalculated, and the
// others are left as they were.
#include <gtest/gtest.h>

#include "e2e_support.h"

namespace przelicz::e2e {
namespace {

TEST(RunCaseVariantsE2eTest, TheTableFoundIsTheTableOpened) {
  struct Case {
    std::vector<std::string> names;
    std::string taken;
  };
  const Case cases[] = {
      {{"AS.DBF", "as.dbf"}, "AS.DBF"},
      {{"AS.DBF", "As.Dbf"}, "AS.DBF"},
      {{"as.dbf", "As.Dbf"}, "as.dbf"},
      {{"AS.DBF", "as.dbf", "As.Dbf"}, "AS.DBF"},
  };
  const std::string before = priceTableBytes({{false, "Kawa", "12.35", "", "22", ""}});
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& n : c.names) trace += n + " ";
    SCOPED_TRACE(trace);
    TempDir dir;
    for (const std::string& n : c.names) writeFile(dir.file(n), before);
    RunResult run = runPrzelicz(dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    for (const std::string& n : c.names) {
      SCOPED_TRACE(n);
      const std::string after = readFile(dir.file(n));
      if (n == c.taken) {
        EXPECT_EQ(readPriceTable(after)[0].fields[2], expectedCenam("12.35"));
      } else {
        EXPECT_EQ(after, before);
      }
    }
  }
}

}  // namespace
}  // namespace przelicz::e2e
