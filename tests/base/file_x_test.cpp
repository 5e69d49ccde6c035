// FILE_X and the table open look for a name without a directory part in the same places.
#include <gtest/gtest.h>

#include <string>

#include "base/routines.h"
#include "table/commands.h"
#include "tests/base/base_fixture.h"

namespace przelicz::testing {
namespace {

class FileXTest : public ProcessFixture {};

TEST_F(FileXTest, FindsATableWhereTheOpenFindsIt) {
  struct Case {
    const char* what;
    const char* path;
    const char* stored;  // where the table lies
    bool found;
  } cases[] = {
      {"blanks around an entry", "  data  ", "data/AS.DBF", true},
      {"blanks after a separator", "none ; data,", "data/AS.DBF", true},
      {"a drive-like entry ending in ':'", "x; data:", "data:AS.DBF", true},
      {"':' separates no entries", "none:data", "data/AS.DBF", false},
      {"empty entries: the current directory only", " ; ,", "AS.DBF", true},
      {"not on the path", "other", "data/AS.DBF", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* gone : {"data/AS.DBF", "data:AS.DBF", "AS.DBF"}) mem.files.erase(gone);
    mem.files.writeFile(c.stored, emptyTable());
    proc.settings.path = c.path;
    EXPECT_EQ(FILE_X(proc, Value::text("AS.DBF")).asLogical(), c.found);
    DBUSEAREA(proc, false, "", "AS", "", false, false);
    EXPECT_EQ(currentWorkArea(proc) != nullptr, c.found);
    closeAllTables(proc);
  }
}

}  // namespace
}  // namespace przelicz::testing
