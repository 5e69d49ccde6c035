// DBUSEAREA, DBCLOSEAREA, NETERR, SELECT, USED, DBSELECTAREA and the alias rules.
#include "table/commands.h"

#include <gtest/gtest.h>

#include <string>

#include "table/table_names.h"
#include "table/work_area.h"
#include "tests/table/dbf_bytes.h"
#include "tests/table/table_fixture.h"

namespace przelicz::testing {
namespace {

class CommandsTest : public TableFixture {
 protected:
  CommandsTest() {
    DbfBytes t;
    t.fields = {{"NAME", 'C', 4}};
    t.add({"one"}).add({"two"});
    tableBytes = t.bytes();
    for (const char* name : {"as.dbf", "bb.dbf", "cc.dbf", "dir/dd.dbf"}) {
      mem.files.writeFile(name, tableBytes);
    }
  }
  void use(Value file, Value alias = Value(), bool newArea = false) {
    DBUSEAREA(proc, Value::logical(newArea), Value(), file, alias, Value(), Value());
  }
  std::string tableBytes;
};

TEST_F(CommandsTest, OpeningAddsTheExtensionAndTakesTheAliasFromTheName) {
  EXPECT_EQ(SELECT(proc), 1);
  EXPECT_FALSE(USED(proc));
  use(Value::text("as"));
  ASSERT_TRUE(USED(proc));
  WorkArea* area = currentWorkArea(proc);
  EXPECT_EQ(area->alias(), "AS");
  EXPECT_EQ(area->fileName(), "as.dbf");
  EXPECT_EQ(SELECT(proc, Value::text("as")), 1);
  EXPECT_EQ(SELECT(proc, Value::text("AS  ")), 1);
  EXPECT_EQ(SELECT(proc, Value::text("other")), 0);
  EXPECT_EQ(SELECT(proc, Value::integer(1)), 0);
  // Without a shared argument the exclusive default decides: another exclusive open fails.
  EXPECT_FALSE(area->shared());
  EXPECT_FALSE(area->readOnly());

  use(Value::text("dir\\dd"), Value(), true);
  EXPECT_EQ(SELECT(proc), 2);
  EXPECT_EQ(currentWorkArea(proc)->alias(), "DD");
  EXPECT_TRUE(errors.empty());
  DBCLOSEAREA(proc);
  EXPECT_EQ(SELECT(proc), 2);
  EXPECT_FALSE(USED(proc));
  DBCLOSEAREA(proc);  // nothing to close: nothing raised
  EXPECT_TRUE(errors.empty());
}

TEST_F(CommandsTest, AliasRules) {
  struct Case {
    const char* alias;
    const char* codes;  // "" when accepted
  } cases[] = {{"AS_1", ""},       {"_x", ""},       {"ab cd", ""},    {"a", "18/1011"},
               {"K", "18/1011"},   {"m", "18/1011"}, {"L", ""},        {"1st", "18/1011"},
               {"a-b", "17/1010"}, {"9", "18/1011"}, {"9-", "18/1011"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alias);
    errors.clear();
    use(Value::text("bb"), Value::text(c.alias));
    std::string got = errors.empty() ? "" : codes()[0];
    EXPECT_EQ(got, c.codes);
    EXPECT_EQ(USED(proc), got.empty());
    if (!got.empty()) {
      EXPECT_EQ(errors[0].subsystem, "DBCMD");
      EXPECT_EQ(errors[0].operation, normalizeAlias(c.alias));
      EXPECT_TRUE(errors[0].canDefault);
      EXPECT_FALSE(errors[0].canRetry);
      EXPECT_FALSE(NETERR(proc));  // refused before any open
    }
    DBCLOSEAREA(proc);
  }

  // A blank alias falls back to the file's name part.
  use(Value::text("bb"), Value::text("   "));
  EXPECT_EQ(currentWorkArea(proc)->alias(), "BB");
  DBCLOSEAREA(proc);

  // An alias that an open table has is in use.
  use(Value::text("bb"), Value::text("x"));
  errors.clear();
  use(Value::text("cc"), Value::text("X"), true);
  EXPECT_EQ(codes(), std::vector<std::string>{"18/1011"});
  EXPECT_EQ(SELECT(proc), 1);  // refused before the new area was chosen
  // Closing frees it at once.
  DBCLOSEAREA(proc);
  errors.clear();
  use(Value::text("cc"), Value::text("x"));
  EXPECT_TRUE(errors.empty());
}

TEST_F(CommandsTest, ArgumentErrors) {
  struct Case {
    const char* what;
    Value driver, file;
    const char* codes;
  } cases[] = {{"no file name", Value(), Value(), "1/1005"},
               {"empty file name", Value(), Value::text(""), "1/1005"},
               {"file name of another kind", Value(), Value::integer(3), "1/1005"},
               {"unknown driver", Value::text("dbfcdx"), Value::text("as"), "1/1015"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    use(Value::text("bb"));
    ASSERT_TRUE(USED(proc));
    errors.clear();
    // The table there is closed before the arguments are looked at.
    EXPECT_THROW(DBUSEAREA(proc, Value(), c.driver, c.file, Value(), Value(), Value()), QuitSignal);
    EXPECT_FALSE(USED(proc));
    ASSERT_EQ(codes(), std::vector<std::string>{c.codes});
    EXPECT_EQ(errors[0].subsystem, "DBCMD");
    EXPECT_EQ(errors[0].operation, "DBUSEAREA");
    EXPECT_EQ(errors[0].description, "Argument error");
    EXPECT_FALSE(errors[0].canDefault);
    proc.quitRequested = false;
  }
}

TEST_F(CommandsTest, ARefusedOpenClosesTheTableThereAndSetsTheFlag) {
  use(Value::text("bb"));
  auto holder = mem.files.open("as.dbf", FileAccess::ReadOnly, FileShare::Shared);
  use(Value::text("as"));
  EXPECT_FALSE(USED(proc));
  EXPECT_TRUE(NETERR(proc));
  ASSERT_EQ(errors.size(), 1u);  // once per call
  EXPECT_EQ(errors[0].osCode, 32);
  // b.dbf was closed: it can be opened exclusively again.
  use(Value::text("bb"), Value(), true);
  EXPECT_TRUE(USED(proc));
  EXPECT_FALSE(NETERR(proc));
  EXPECT_EQ(SELECT(proc), 1);  // the lowest empty number
}

TEST_F(CommandsTest, NetErrFlag) {
  EXPECT_FALSE(NETERR(proc));
  EXPECT_TRUE(NETERR(proc, Value::logical(true)));
  EXPECT_TRUE(NETERR(proc, Value::integer(0)));  // not a logical: only read
  use(Value::text("bb"));
  EXPECT_FALSE(NETERR(proc));  // every open clears it
  EXPECT_FALSE(NETERR(proc, Value::logical(false)));
}

TEST_F(CommandsTest, SelectingWorkAreas) {
  use(Value::text("bb"));  // area 1
  DBSELECTAREA(proc, Value::integer(3));
  use(Value::text("cc"));  // area 3
  struct Case {
    Value area;
    int selected;
  } cases[] = {{Value::integer(7), 7},     {Value::integer(0), 2},       {Value::integer(-1), 2},
               {Value::integer(70000), 2}, {Value::floating(3.7, 1), 3}, {Value::text("M"), 2},
               {Value::text("cc"), 3},     {Value::text("B"), 2},        {Value::text("4x"), 4},
               {Value::text("0"), 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(&c - cases));  // its place in the table
    DBSELECTAREA(proc, Value::integer(1));
    DBSELECTAREA(proc, c.area);
    EXPECT_EQ(SELECT(proc), c.selected);
  }
  EXPECT_TRUE(errors.empty());

  // An alias that stands for no number: raised, retried while asked, selection kept.
  DBSELECTAREA(proc, Value::integer(3));
  retries = 2;
  EXPECT_THROW(DBSELECTAREA(proc, Value::text("nothere")), QuitSignal);
  EXPECT_EQ(SELECT(proc), 3);
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[2].genCode, 15);
  EXPECT_EQ(errors[2].subCode, 1002);
  EXPECT_EQ(errors[2].subsystem, "BASE");
  EXPECT_EQ(errors[2].description, "Alias does not exist");
  EXPECT_EQ(errors[2].operation, "nothere");
  EXPECT_EQ(errors[2].tries, 2);
  EXPECT_TRUE(errors[2].canRetry);
}

TEST_F(CommandsTest, ClosingAllTablesLeavesEveryAreaEmpty) {
  use(Value::text("bb"));
  use(Value::text("cc"), Value(), true);
  use(Value::text("as"), Value(), true);
  DBSELECTAREA(proc, Value::integer(2));
  closeAllTables(proc);
  for (int n : {1, 2, 3}) {
    DBSELECTAREA(proc, Value::integer(n));
    EXPECT_FALSE(USED(proc));
  }
  EXPECT_EQ(SELECT(proc, Value::text("bb")), 0);
  EXPECT_EQ(file("bb.dbf"), tableBytes);
}

TEST_F(CommandsTest, SharedAndReadOnlyOpens) {
  DBUSEAREA(proc, Value::logical(false), Value(), Value::text("bb"), Value(), Value::logical(true),
            Value::logical(true));
  ASSERT_TRUE(USED(proc));
  EXPECT_TRUE(currentWorkArea(proc)->shared());
  EXPECT_TRUE(currentWorkArea(proc)->readOnly());
  // A second shared open of the same file from another area is allowed.
  DBUSEAREA(proc, Value::logical(true), Value(), Value::text("bb"), Value::text("b2"),
            Value::logical(true), Value());
  EXPECT_TRUE(USED(proc));
  // With the exclusive default off, no shared argument means shared.
  proc.settings.exclusive = false;
  DBUSEAREA(proc, Value::logical(true), Value(), Value::text("bb"), Value::text("b3"), Value(),
            Value());
  EXPECT_TRUE(USED(proc));
  EXPECT_TRUE(errors.empty());
}

TEST_F(CommandsTest, TheSearchPathFindsTablesWithoutDirectory) {
  mem.files.writeFile("data/ee.dbf", tableBytes);
  proc.settings.path = "nowhere;data";
  use(Value::text("ee"));
  ASSERT_TRUE(USED(proc));
  EXPECT_EQ(currentWorkArea(proc)->fileName(), "data\\ee.dbf");
  DBCLOSEAREA(proc);
  // Not found anywhere: the bare name is opened and reported as given.
  use(Value::text("ff"));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].filename, "ff.dbf");
  EXPECT_EQ(errors[0].osCode, 2);
}

}  // namespace
}  // namespace przelicz::testing
