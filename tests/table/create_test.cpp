// New tables: the bytes of tables and memo files that a work area creates, the conversions of
// the field list and what a failing creation leaves (over a table context alone); DBCREATE
// and __DBCREATE: the refusals that write nothing and where the new table is opened.
#include <gtest/gtest.h>

#include <string>

#include "table/commands.h"
#include "table/create_commands.h"
#include "table/work_area.h"
#include "table/work_area_registry.h"
#include "tests/table/dbf_bytes.h"
#include "tests/table/table_context_fixture.h"
#include "tests/table/table_fixture.h"

namespace przelicz::testing {
namespace {

Value entry(const char* name, const char* type, double length, double decimals = 0) {
  return Value::array({Value::text(name), Value::text(type), Value::floating(length, 0),
                       Value::floating(decimals, 0)});
}

class CreateTest : public TableFixture {
 protected:
  Value create(const char* name, ValueArray fields, Value keepOpen = Value(), Value alias = Value(),
               Value driver = Value()) {
    return DBCREATE(proc, Value::text(name), Value::array(std::move(fields)), driver, keepOpen,
                    alias);
  }
};

// Descriptor i (from 0) of a file's bytes.
std::string descriptor(const std::string& bytes, int i) { return bytes.substr(32 + 32 * i, 32); }

// Creation by a work area, as DBCREATE asks for it once its arguments are checked.
class TableCreateTest : public TableContextFixture {
 protected:
  // Fills a new work area from the field list and creates `name` in it; true when the table
  // was created. The work area, and with it the table, is closed again.
  bool create(const std::string& name, const Value& fields) {
    std::unique_ptr<WorkArea> a = area();
    EXPECT_TRUE(a->fieldsFromList(fields)) << name;
    return a->createTable(name);
  }
};

TEST_F(CreateTest, AOneFieldTableIsSixtySevenBytes) {
  tables(proc).select(7);
  Value result = create("x", {entry("code", "c", 10)});
  EXPECT_TRUE(result.isNil());
  EXPECT_EQ(SELECT(proc), 7);
  EXPECT_FALSE(USED(proc));
  std::string expected("\x03\x7e\x0c\x0f\x00\x00\x00\x00\x42\x00\x0b\x00", 12);
  expected += std::string(20, '\0');
  expected += std::string("CODE") + std::string(7, '\0') + "C" + std::string(4, '\0') + "\x0a";
  expected += std::string(15, '\0');
  expected += std::string("\x0d\x00\x1a", 3);
  EXPECT_EQ(file("x.dbf"), expected);
  EXPECT_TRUE(errors.empty());
  EXPECT_FALSE(mem.files.readFile("x.dbt"));
}

TEST_F(TableCreateTest, EachTypeCharacterBecomesItsFieldKindLengthAndDescriptorBytes) {
  struct Case {
    Value entry;
    char letter;
    int lengthByte, decimalsByte;
  } cases[] = {
      {entry("wide", "C", 300, 5), 'C', 44, 1},  // length carried on in the decimals byte
      {entry("P", "F", 8, 2), 'N', 8, 2},
      {entry("N2", "n", 12.9, 3.7), 'N', 12, 3},  // whole numbers by truncation
      {entry("NEG", "N", -4, -1), 'N', 0, 0},
      {entry("Q", "4", 0, 0), 'I', 4, 0},
      {entry("Q2", "2xyz", 9, 9), 'I', 2, 0},
      {entry("R", "I", 8, 0), 'I', 8, 0},
      {entry("S", "I", 6, 3), 'I', 4, 0},
      {entry("D3", "D", 3, 2), 'D', 3, 0},
      {entry("D8", "D", 5, 0), 'D', 8, 0},
      {entry("L", "L", 9, 9), 'L', 1, 0},
      {entry("B", "B", 3, 4), 'B', 8, 4},
      {entry("E", "8", 8, 2), 'B', 8, 2},
      {entry("  tab\tname", "C", 1), 'C', 1, 0},
      {entry("verylongname", "C", 1), 'C', 1, 0},
  };
  ValueArray list;
  for (const Case& c : cases) list.push_back(c.entry);
  ASSERT_TRUE(create("kinds", Value::array(list)));
  ASSERT_TRUE(errors.empty()) << codes()[0];
  std::string bytes = file("kinds.dbf");
  int n = static_cast<int>(std::size(cases));
  ASSERT_EQ(bytes.size(), 32u + 32 * n + 3);
  int recordLength = 1;
  for (int i = 0; i < n; ++i) {
    std::string d = descriptor(bytes, i);
    SCOPED_TRACE(d.substr(0, 11));
    EXPECT_EQ(d[11], cases[i].letter);
    EXPECT_EQ(static_cast<uint8_t>(d[16]), cases[i].lengthByte);
    EXPECT_EQ(static_cast<uint8_t>(d[17]), cases[i].decimalsByte);
    recordLength += cases[i].letter == 'C' ? cases[i].lengthByte + 256 * cases[i].decimalsByte
                                           : cases[i].lengthByte;
  }
  EXPECT_EQ(descriptor(bytes, 13).substr(0, 11), std::string("TAB") + std::string(8, '\0'));
  EXPECT_EQ(descriptor(bytes, 14).substr(0, 11), std::string("VERYLONGNA") + '\0');
  EXPECT_EQ(static_cast<uint8_t>(bytes[10]) | static_cast<uint8_t>(bytes[11]) << 8, recordLength);
  EXPECT_EQ(static_cast<uint8_t>(bytes[8]) | static_cast<uint8_t>(bytes[9]) << 8, 32 + 32 * n + 2);
  // The table opens again with the lengths it was given.
  std::unique_ptr<WorkArea> again = opened("kinds.dbf", "KINDS");
  EXPECT_EQ(again->table().fields[0].length, 300u);
  EXPECT_EQ(again->table().recordLength, static_cast<uint32_t>(recordLength));
}

TEST_F(TableCreateTest, AMemoFieldAddsTheMemoFileAndTheVersionByte) {
  files.writeFile("m.dbt", std::string(5000, 'x'));
  ASSERT_TRUE(create("m", Value::array({entry("TEXT", "M", 7), entry("SHORT", "M", 4)})));
  std::string bytes = file("m.dbf");
  EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0x83);
  EXPECT_EQ(descriptor(bytes, 0)[16], 10);
  EXPECT_EQ(descriptor(bytes, 1)[16], 4);
  std::string memo = file("m.dbt");
  ASSERT_EQ(memo.size(), 512u);
  EXPECT_EQ(memo.substr(0, 4), std::string("\x01\x00\x00\x00", 4));
  EXPECT_EQ(memo.substr(4), std::string(508, '\0'));
}

// n one-byte character fields F1, F2, ...
Value manyFields(int n) {
  ValueArray list;
  for (int i = 1; i <= n; ++i) list.push_back(entry(("F" + std::to_string(i)).c_str(), "C", 1));
  return Value::array(std::move(list));
}

TEST_F(CreateTest, ArgumentsAndEntriesThatAreRefusedWriteNoFile) {
  struct Case {
    Value name;
    Value list;
    std::string code;
  } cases[] = {
      {Value::text("a"), Value::array({entry("X", "X", 1)}), "20/1015"},
      {Value::text("a"), Value::array({entry("N1", "N", 300)}), "20/1015"},
      {Value::text("a"), Value::array({entry("OK", "C", 1), entry("   ", "C", 1)}), "20/1015"},
      {Value::text("a"), Value::array({entry("E", "", 1)}), "20/1015"},
      // Names that would read back empty or end the field list.
      {Value::text("a"), Value::array({entry("OK", "C", 1), entry("\rX", "C", 1)}), "20/1015"},
      {Value::text("a"),
       Value::array({Value::array({Value::text(std::string("\0X", 2)), Value::text("C"),
                                   Value::integer(1), Value::integer(0)})}),
       "20/1015"},
      {Value::text("a"), Value::array({entry("LONG", "C", 65535)}), "20/1015"},
      // 32 + 32 x 2047 + 2 does not fit the 16-bit header length.
      {Value::text("a"), manyFields(2047), "20/1015"},
      {Value::text(""), Value::array({entry("OK", "C", 1)}), "1/1014"},
      {Value(), Value::array({entry("OK", "C", 1)}), "1/1014"},
      {Value::text("a"), Value::array({}), "1/1014"},
      {Value::text("a"), Value::text("x"), "1/1014"},
      {Value::text("a"),
       Value::array({Value::array({Value::text("A"), Value::text("C"), Value::integer(1)})}),
       "1/1014"},
      {Value::text("a"),
       Value::array({Value::array(
           {Value::text("A"), Value::text("C"), Value::text("1"), Value::integer(0)})}),
       "1/1014"},
  };
  tables(proc).select(3);
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(&c - cases));  // its place in the table
    errors.clear();
    // These allow no default: the test handler quits, as the dialog's "Quit" would.
    EXPECT_THROW(DBCREATE(proc, c.name, c.list), QuitSignal) << c.code;
    proc.quitRequested = false;
    ASSERT_EQ(codes(), std::vector<std::string>{c.code});
    EXPECT_EQ(errors[0].subsystem, "DBCMD");
    EXPECT_EQ(errors[0].operation, "DBCREATE");
    EXPECT_FALSE(mem.files.exists("a.dbf"));
    EXPECT_EQ(SELECT(proc), 3);
    EXPECT_EQ(tables(proc).usedNumbers().size(), 0u);
  }
  errors.clear();
  EXPECT_THROW(create("a", {entry("A", "C", 1)}, Value(), Value(), Value::text("xyz")), QuitSignal);
  EXPECT_EQ(codes(), std::vector<std::string>{"20/1015"});
  EXPECT_FALSE(mem.files.exists("a.dbf"));
}

TEST_F(TableCreateTest, TheMostFieldsAHeaderCanHoldOpenAgainAsWritten) {
  ASSERT_TRUE(create("wide", manyFields(2046)));
  std::unique_ptr<WorkArea> again = opened("wide.dbf", "WIDE");
  EXPECT_EQ(again->table().fields.size(), 2046u);
  EXPECT_EQ(again->table().headerLength, 32 + 32 * 2046 + 2);
  EXPECT_EQ(again->table().fields.back().name, "F2046");
  EXPECT_EQ(again->recordCount(), 0u);
  EXPECT_TRUE(errors.empty());
}

TEST_F(CreateTest, KeepOpenChoosesTheWorkAreaAndTheAlias) {
  create("first", {entry("A", "C", 2)});
  DBUSEAREA(proc, false, "", "first", "", false, false);
  ASSERT_EQ(SELECT(proc), 1);

  // true: the lowest empty number, under the given alias.
  EXPECT_TRUE(
      create("second", {entry("B", "N", 3)}, Value::logical(true), Value::text("sec")).asLogical());
  EXPECT_EQ(SELECT(proc), 2);
  EXPECT_EQ(currentWorkArea(proc)->alias(), "SEC");
  EXPECT_EQ(currentWorkArea(proc)->table().fields[0].name, "B");

  // false: the table of the current number is replaced, the alias is the name part.
  tables(proc).select(1);
  EXPECT_TRUE(create("dir3", {entry("C", "L", 1)}, Value::logical(false)).asLogical());
  EXPECT_EQ(SELECT(proc), 1);
  EXPECT_EQ(currentWorkArea(proc)->alias(), "DIR3");
  EXPECT_FALSE(SELECT(proc, Value::text("FIRST")));

  // An alias in use stops before anything is written.
  EXPECT_FALSE(
      create("third", {entry("C", "L", 1)}, Value::logical(true), Value::text("SEC")).asLogical());
  EXPECT_EQ(codes(), std::vector<std::string>{"18/1011"});
  EXPECT_FALSE(mem.files.exists("third.dbf"));
  EXPECT_EQ(SELECT(proc), 1);
  // So does one that is not valid.
  EXPECT_FALSE(
      create("third", {entry("C", "L", 1)}, Value::logical(true), Value::text("x!")).asLogical());
  EXPECT_EQ(codes().back(), "17/1010");
  EXPECT_FALSE(mem.files.exists("third.dbf"));
}

TEST_F(CreateTest, AFailedReopenMakesTheRememberedNumberCurrentAgain) {
  create("first", {entry("A", "C", 2)});
  struct Case {
    const char* what;
    bool keepOpen;
    int current;  // the number current before DBCREATE, and after it
  } cases[] = {
      {"keepOpen true: not the lowest empty number", true, 3},
      {"keepOpen false: the table there stays closed", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tables(proc).select(1);
    DBUSEAREA(proc, false, "", "first", "", false, false);
    tables(proc).select(c.current);
    errors.clear();
    mem.files.failNth(FileOp::Open, 2, 32);  // the create is the first, the reopen next
    EXPECT_FALSE(create("second", {entry("B", "N", 3)}, Value::logical(c.keepOpen)).asLogical());
    EXPECT_TRUE(NETERR(proc));
    EXPECT_FALSE(errors.empty());
    EXPECT_EQ(SELECT(proc), c.current);
    EXPECT_EQ(currentWorkArea(proc), nullptr);
    EXPECT_TRUE(mem.files.exists("second.dbf"));
    for (int n = 2; n <= 4; ++n) {
      if (n != c.current) {
        tables(proc).select(n);
        EXPECT_EQ(currentWorkArea(proc), nullptr) << "work area " << n;
      }
    }
    closeAllTables(proc);
  }
}

TEST_F(TableCreateTest, CreatingOverAnExistingFileReplacesIt) {
  files.writeFile("r.dbf", std::string(1000, 'z'));
  EXPECT_TRUE(create("r.dbf", Value::array({entry("A", "C", 1)})));
  EXPECT_EQ(file("r.dbf").size(), 67u);
}

TEST_F(TableCreateTest, ACreateErrorIsRetriedWhileTheHandlerAsksForIt) {
  files.failNth(FileOp::Open, 1, 5);
  retries = 1;
  EXPECT_TRUE(create("c", Value::array({entry("A", "C", 1)})));
  EXPECT_EQ(codes(), std::vector<std::string>{"20/1004"});
  EXPECT_EQ(errors[0].osCode, 5);
  EXPECT_EQ(errors[0].filename, "c.dbf");
  EXPECT_EQ(errors[0].subsystem, "DBFNTX");
  EXPECT_TRUE(errors[0].canRetry && errors[0].canDefault);
  EXPECT_EQ(file("c.dbf").size(), 67u);
}

// A long name is used whole: its first 255 characters here name ceny.dbf, which a name cut
// to fit would replace and then open. A name the platform cannot hold is refused by the
// create and the open of the operation, and no table is touched.
TEST_F(CreateTest, ANameThePlatformCannotHoldIsRefusedNotCut) {
  DbfBytes ceny{.fields = {{"CENA", 'N', 8, 2}}};
  ceny.add({"    1.00"}).add({"    2.00"}).add({"    3.00"});
  const std::string cenyBytes = ceny.bytes();
  mem.files.writeFile("ceny.dbf", cenyBytes);
  const std::string prefix = ".//" + times("./", 124) + "ceny";  // 255 characters
  ASSERT_EQ(prefix.size(), 255u);
  for (const std::string& name :
       {prefix + std::string(300, 'x') + ".dbf", prefix + std::string("\0", 1) + "x.dbf"}) {
    SCOPED_TRACE(name.size());
    errors.clear();
    EXPECT_TRUE(DBCREATE(proc, Value::text(name), Value::array({entry("KOD", "C", 5)})).isNil());
    DBUSEAREA(proc, Value::logical(true), Value(), Value::text(name), Value::text("nowa"), Value(),
              Value());
    EXPECT_FALSE(USED(proc));
    ASSERT_EQ(codes(), (std::vector<std::string>{"20/1004", "21/1001"}));
    const int expected = name.find('\0') == std::string::npos ? 206 : 123;
    EXPECT_EQ(errors[0].osCode, expected);
    EXPECT_EQ(errors[1].osCode, expected);
    EXPECT_EQ(errors[0].filename, name);
    EXPECT_EQ(file("ceny.dbf"), cenyBytes);
  }
}

// A table with a memo field is created whole or not at all: when the memo file cannot be
// created or written, the table file made before it is gone again, however the error
// handling ends the creation (a "Quit", or a BREAK out of it).
TEST_F(TableCreateTest, ATableWhoseMemoFileFailsIsNotLeftBehind) {
  struct Case {
    const char* what;
    FileOp op;
    int nth;
    Answer answer;
  } cases[] = {
      {"the memo file cannot be created", FileOp::Open, 2, Answer::Quit},
      {"the handler breaks out of the memo file's create error", FileOp::Open, 2, Answer::Break},
      {"the memo file's block cannot be written", FileOp::Write, 4, Answer::Quit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errors.clear();
    files.failNth(c.op, c.nth, 5);
    handler.otherwise = c.answer;
    std::unique_ptr<WorkArea> a = area();
    ASSERT_TRUE(a->fieldsFromList(Value::array({entry("NAME", "C", 5), entry("TEXT", "M", 10)})));
    try {
      EXPECT_FALSE(a->createTable("m"));
    } catch (const BreakSignal&) {
      EXPECT_EQ(c.answer, Answer::Break);
    } catch (const QuitSignal&) {
      EXPECT_EQ(c.answer, Answer::Quit);
    }
    EXPECT_FALSE(files.exists("m.dbf"));
    EXPECT_FALSE(files.exists("m.dbt"));
  }
}

TEST_F(CreateTest, TheStructureTableIsCreatedAndLeftOpenUnderItsNamePart) {
  tables(proc).select(4);
  EXPECT_TRUE(__DBCREATE(proc, Value::text("strukt07")).asLogical());
  EXPECT_EQ(SELECT(proc), 4);
  WorkArea* area = currentWorkArea(proc);
  ASSERT_TRUE(area);
  EXPECT_EQ(area->alias(), "STRUKT07");
  EXPECT_EQ(area->shared(), !proc.settings.exclusive);
  const auto& fields = area->table().fields;
  ASSERT_EQ(fields.size(), 4u);
  EXPECT_EQ(fields[0].name, "FIELD_NAME");
  EXPECT_EQ(fields[3].name, "FIELD_DEC");
  EXPECT_EQ(area->table().recordLength, 1u + 10 + 1 + 3 + 3);
  EXPECT_EQ(file("strukt07.dbf").size(), 32u + 4 * 32 + 3);
}

}  // namespace
}  // namespace przelicz::testing
