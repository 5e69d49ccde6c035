// FILE_X and the table open look for a name without a directory part in the same places.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// The platform finds a name whatever its case when one entry alone matches it; where
// several entries differ only in case, only the upper-case or the lower-case form of the
// name finds one. Spaces anywhere in the name are dropped; other blanks stay.
TEST_F(FileXTest, TriesTheNameWithoutSpacesInUpperThenInLowerCase) {
  struct Case {
    std::vector<std::string> stored;
    const char* name;
    bool found;
  } cases[] = {
      {{"AS.DBF"}, "as.dbf", true},
      {{"as.dbf"}, "AS.DBF", true},
      {{"As.Dbf"}, "aS.dBF", true},
      {{"AS.DBF", "As.Dbf"}, "as.dbf", true},  // the upper-case form
      {{"as.dbf", "As.Dbf"}, "AS.DBF", true},  // the lower-case form
      {{"as.dbf", "As.Dbf"}, "As.Dbf", true},  // not the name as given
      {{"As.Dbf", "aS.dBF"}, "As.Dbf", false},
      {{"AS.DBF"}, " a s.d bf ", true},
      {{"as.dbf", "As.Dbf"}, "  A S . DBF", true},
      {{"AS.DBF"}, "AS.DBF\t", false},
      {{"AS.DBF"}, "\tAS.DBF", false},
      {{"AS.DBF"}, "BRAK.DBF", false},
      {{"AS.DBF"}, "AS", false},
      {{"AS.DBF"}, "", false},
      {{"AS.DBF"}, "     ", false},
      {{"AS.DBF"}, "*.DBF", true},
      {{"as.dbf"}, "* . dbf", true},
      {{"AS.DBF"}, "*.NTX", false},
      {{"ROB/AS.DBF", "rob/as.dbf", "Rob/As.Dbf"}, "Rob\\aS.dbf", true},
      {{"Rob/As.Dbf", "rOB/aS.dBF"}, "Rob\\As.Dbf", false},  // the directory's case changes too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored[0] + " <- '" + c.name + "'");
    for (const std::string& name : c.stored) mem.files.writeFile(name, emptyTable());
    EXPECT_EQ(FILE_X(proc, Value::text(c.name)).asLogical(), c.found);
    for (const std::string& name : c.stored) mem.files.erase(name);
  }
  EXPECT_TRUE(errors.empty());
}

// Whatever cannot be a file's name is reported absent, without an error.
TEST_F(FileXTest, AnythingButANameOfAFileIsAbsent) {
  mem.files.writeFile("AS.DBF", emptyTable());
  mem.files.makeDirectory("DATA.DBF");
  const Value cases[] = {
      Value(),
      Value::integer(1),
      Value::logical(true),
      Value::text("DATA.DBF"),  // a directory
      Value::text("data.dbf"),
      Value::text(std::string(251, 'A') + ".DBF"),  // 255 characters
      Value::text("AS.DBF\\"),
  };
  for (const Value& name : cases) {
    SCOPED_TRACE(name.isText() ? name.asText().substr(0, 20) : "not text");
    EXPECT_FALSE(FILE_X(proc, name).asLogical());
  }
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace przelicz::testing
