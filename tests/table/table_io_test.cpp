// Memo files, the header rewrite, failing reads and writes, and pending records on the way
// out of the process.
#include <gtest/gtest.h>

#include "platform/memory/memory_system.h"
#include "table/commands.h"
#include "table/field_access.h"
#include "table/lock_commands.h"
#include "table/traversal.h"
#include "table/work_area.h"
#include "tests/table/dbf_bytes.h"
#include "tests/table/table_context_fixture.h"
#include "tests/table/table_fixture.h"

namespace przelicz::testing {
namespace {

DbfBytes memoTable(int memoLength = 10) {
  DbfBytes t;
  t.version = 0x83;
  t.fields = {{"ID", 'C', 2}, {"NOTE", 'M', memoLength}};
  return t;
}

class TableIoTest : public TableFixture {
 protected:
  void openAs(bool shared = false) {
    DBUSEAREA(proc, false, "", "as", "", shared, false);
    ASSERT_TRUE(USED(proc));
  }
};

// Memo texts, the header rewrite, and the reads and writes of a work area alone, over a
// table context.
class MemoIoTest : public TableContextFixture {};
class HeaderRewriteTest : public TableContextFixture {};
class WorkAreaIoTest : public TableContextFixture {};

TEST_F(MemoIoTest, MemoTextsAreFoundByTheirBlockNumbers) {
  inEachOpenMode(
      [&] {
        DbfBytes t = memoTable();
        t.add({"a", "        12"}).add({"b", "          "}).add({"c", "         1"});
        files.writeFile("as.dbf", t.bytes());
        files.writeFile("as.dbt", memoBytes(13, {{1, std::string(700, 'x')}, {12, "twelve"}}));
        WorkArea& area = open();
        EXPECT_EQ(field(area, "NOTE").asText(), "twelve");  // offset 6144
        area.moveToRecord(2);
        EXPECT_EQ(field(area, "NOTE").asText(), "");
        area.moveToRecord(3);
        EXPECT_EQ(field(area, "NOTE").asText(), std::string(700, 'x'));  // over two blocks
        EXPECT_TRUE(errors.empty());
      },
      {"as.dbf", "as.dbt"});
}

TEST_F(MemoIoTest, WritingMemoTextsFollowsTheBlockArithmetic) {
  inEachOpenMode(
      [&] {
        DbfBytes t = memoTable();
        t.add({"a", ""});
        files.writeFile("as.dbf", t.bytes());
        files.writeFile("as.dbt", memoBytes(1, {}));
        WorkArea& area = open();
        put(area, "NOTE", Value::text(std::string(600, 'y')));
        std::string dbt = file("as.dbt");
        ASSERT_EQ(dbt.size(), 1536u);
        EXPECT_EQ(dbt.substr(512, 600), std::string(600, 'y'));
        EXPECT_EQ(dbt.substr(1112), std::string(424, '\x1A'));
        EXPECT_EQ(dbt.substr(0, 4), std::string("\x03\0\0\0", 4));
        EXPECT_EQ(field(area, "NOTE").asText(), std::string(600, 'y'));

        // A short text replaces the old one in place; a long one goes to the next free block.
        put(area, "NOTE", Value::text("short"));
        dbt = file("as.dbt");
        EXPECT_EQ(dbt.substr(512, 6), "short\x1A");
        EXPECT_EQ(dbt.substr(0, 4), std::string("\x03\0\0\0", 4));
        put(area, "NOTE", Value::text(std::string(512, 'z')));  // a whole block of 0x1A follows
        dbt = file("as.dbt");
        ASSERT_EQ(dbt.size(), 2560u);
        EXPECT_EQ(dbt.substr(1536, 512), std::string(512, 'z'));
        EXPECT_EQ(dbt.substr(2048), std::string(512, '\x1A'));
        EXPECT_EQ(dbt.substr(0, 4), std::string("\x05\0\0\0", 4));
        put(area, "NOTE", Value::text(""));  // empty: no block at all
        area.closeTable();
        EXPECT_EQ(file("as.dbf").substr(t.headerLength() + 3, 10), std::string(10, ' '));
        EXPECT_TRUE(errors.empty());

        // The 4-byte form holds the number itself.
        DbfBytes four = memoTable(4);
        four.records = {{' ', {"a", std::string(4, '\0')}}};
        files.writeFile("as.dbf", four.bytes());
        files.writeFile("as.dbt", memoBytes(7, {{6, "six"}}));
        WorkArea& again = open();
        put(again, "NOTE", Value::text("seven"));
        again.closeTable();
        EXPECT_EQ(file("as.dbf").substr(four.headerLength() + 3, 4), std::string("\x07\0\0\0", 4));
        EXPECT_EQ(file("as.dbt").substr(7 * 512, 6), "seven\x1A");
      },
      {"as.dbf", "as.dbt"});
}

TEST_F(MemoIoTest, AShortTextGoesInPlaceOnlyToABlockInTheFile) {
  struct Case {
    std::string field;          // record 1's memo field as stored
    std::string expectedField;  // after a short text was written to it
    uint32_t expectedNextFree;
  } cases[] = {
      {"         2", "         2", 3},  // in the file: replaced in place
      {"4294967297", "         3", 4},  // 2^32 + 1: its low 32 bits name record 2's block 1
      {"        50", "         3", 4},  // past the end of the file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    inEachOpenMode(
        [&] {
          DbfBytes t = memoTable();
          t.add({"a", c.field}).add({"b", "         1"});
          files.writeFile("as.dbf", t.bytes());
          files.writeFile("as.dbt", memoBytes(3, {{1, "first"}, {2, "second"}}));
          WorkArea& area = open();
          area.moveToRecord(1);
          put(area, "NOTE", Value::text("short"));
          EXPECT_EQ(field(area, "NOTE").asText(), "short");
          area.moveToRecord(2);
          EXPECT_EQ(field(area, "NOTE").asText(), "first");
          area.closeTable();
          EXPECT_EQ(file("as.dbf").substr(t.headerLength() + 3, 10), c.expectedField);
          std::string dbt = file("as.dbt");
          EXPECT_EQ(readU32(reinterpret_cast<const uint8_t*>(dbt.data())), c.expectedNextFree);
          EXPECT_EQ(dbt.substr(512, 6), "first\x1A");
          EXPECT_EQ(dbt.substr((c.expectedNextFree - 1) * 512, 6), "short\x1A");
          EXPECT_TRUE(errors.empty());
        },
        {"as.dbf", "as.dbt"});
  }
}

TEST_F(MemoIoTest, RecordsThatShareAMemoBlockKeepEachOthersTexts) {
  // Records 1 and 2 name block 1 (a copied record); record 3's text runs on from block 2
  // into block 3, which record 4 names.
  std::string dbt = memoBytes(4, {{1, "one"}, {3, "three"}});
  std::fill_n(dbt.begin() + 2 * kMemoBlockSize, kMemoBlockSize, 'r');
  const std::string runOn = std::string(kMemoBlockSize, 'r') + "three";
  for (int writtenFirst : {1, 2}) {
    SCOPED_TRACE(writtenFirst);
    inEachOpenMode(
        [&] {
          DbfBytes t = memoTable();
          t.add({"a", "         1"}).add({"b", "         1"});
          t.add({"c", "         2"}).add({"d", "         3"});
          files.writeFile("as.dbf", t.bytes());
          files.writeFile("as.dbt", dbt);
          WorkArea& area = open();
          const int other = 3 - writtenFirst;
          auto textOf = [&](int rec) {
            area.moveToRecord(rec);
            return field(area, "NOTE").asText();
          };
          area.moveToRecord(writtenFirst);
          put(area, "NOTE", Value::text("new"));
          EXPECT_EQ(textOf(other), "one");
          // The other one names block 1 alone now: its short text goes there.
          put(area, "NOTE", Value::text("ONE"));
          EXPECT_EQ(textOf(writtenFirst), "new");
          area.moveToRecord(4);
          put(area, "NOTE", Value::text("FOUR"));
          EXPECT_EQ(textOf(3), runOn);
          area.closeTable();
          const std::string after = file("as.dbt");
          EXPECT_EQ(after.substr(512, 4), "ONE\x1A");
          EXPECT_EQ(after.substr(1024, 1024), dbt.substr(1024, 1024)) << "blocks 2 and 3";
          EXPECT_TRUE(errors.empty());
        },
        {"as.dbf", "as.dbt"});
  }
}

TEST_F(MemoIoTest, AMemoFieldTooShortForTheBlockNumberIsLeftAsItWas) {
  inEachOpenMode(
      [&] {
        DbfBytes t;
        t.version = 0x83;
        t.fields = {{"ID", 'C', 2}, {"NOTE", 'M', 1}};  // a damaged descriptor: one digit
        t.add({"a", "2"}).add({"b", " "});
        files.writeFile("as.dbf", t.bytes());
        files.writeFile("as.dbt", memoBytes(12, {{2, "two"}, {11, "eleven"}}));
        WorkArea& area = open();
        area.moveToRecord(2);
        put(area, "NOTE", Value::text("new"));  // block 12: two digits
        EXPECT_EQ(codes(), std::vector<std::string>{"34/1021"});
        EXPECT_EQ(field(area, "NOTE").asText(), "");
        area.closeTable();
        EXPECT_EQ(file("as.dbf").substr(t.headerLength() + 4 + 3, 1), " ");
      },
      {"as.dbf", "as.dbt"});
}

TEST_F(HeaderRewriteTest, TheHeaderRewrite) {
  DbfBytes t;
  t.fields = {{"N", 'C', 3}};
  t.add({"abc"}).add({"def"});
  t.storedCount = 7;
  t.trailing = "junk after the mark";
  files.writeFile("as.dbf", t.bytes());
  files.date = {2024, 3, 9};
  std::unique_ptr<WorkArea> table = opened("as.dbf", "AS");
  WorkArea& area = *table;
  area.setRecordCount(1);  // as if the table held one record
  ASSERT_TRUE(area.writeTableHeader());
  std::string bytes = file("as.dbf");
  // Exclusive: the mark follows the last record and the file ends there.
  ASSERT_EQ(bytes.size(), size_t(t.headerLength() + 4 + 1));
  EXPECT_EQ(bytes.back(), '\x1A');
  EXPECT_EQ(bytes.substr(0, 12), std::string("\x03\x7C\x03\x09\x01\0\0\0\x42\0\x04\0", 12));
  EXPECT_EQ(bytes.substr(12, 20), std::string(20, '\0'));
  EXPECT_FALSE(area.headerOutOfDate());
  area.closeTable();

  // Shared: the count comes from the file size, no mark is written, and the header lock is
  // taken and given back.
  DbfBytes memo = memoTable();
  memo.add({"a", ""}).add({"b", ""});
  memo.codePage = 0x65;
  memo.flags28 = 1;
  files.writeFile("as.dbf", memo.bytes());
  files.writeFile("as.dbt", memoBytes(1, {}));
  table = opened("as.dbf", "AS", true);
  ASSERT_TRUE(table->writeTableHeader());
  bytes = file("as.dbf");
  EXPECT_EQ(bytes.size(), memo.bytes().size());
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x83\x7C\x03\x09\x02\0\0\0", 8));
  EXPECT_EQ(bytes[28], 1);
  EXPECT_EQ(bytes[29], 0x65);
  EXPECT_TRUE(files.locks("as.dbf").empty());  // the header lock was given back
  EXPECT_TRUE(errors.empty());
}

TEST_F(TableIoTest, TheRecordLengthWordIsComputedUnlessItCannotHoldTheLength) {
  struct Case {
    std::vector<FieldSpec> fields;
    uint16_t stored;
    uint16_t expected;
  } cases[] = {
      {{{"N", 'C', 3}}, 7, 4},  // a disagreeing word is corrected
      // 196606 bytes: the low 16 bits (0xFFFE) would name a length no record has.
      {{{"A", 'C', 65535}, {"B", 'C', 65535}, {"C", 'C', 65535}}, 0xFFFF, 0xFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    DbfBytes t;
    t.fields = c.fields;
    t.storedLength = c.stored;
    mem.files.writeFile("as.dbf", t.bytes());
    openAs();
    DBAPPEND(proc);
    FIELDPUT(proc, c.fields[0].name, Value::text("x"));
    DBCLOSEAREA(proc);
    std::string bytes = file("as.dbf");
    EXPECT_EQ(readU16(reinterpret_cast<const uint8_t*>(bytes.data() + 10)), c.expected);
    EXPECT_EQ(readU32(reinterpret_cast<const uint8_t*>(bytes.data() + 4)), 1u);
    EXPECT_EQ(bytes.size(), size_t(t.headerLength() + t.recordLength() + 1));
    openAs();
    EXPECT_EQ(currentWorkArea(proc)->recordCount(), 1u);
    EXPECT_EQ(FIELDGET(proc, c.fields[0].name).asText().substr(0, 2), "x ");
    DBCLOSEAREA(proc);
    EXPECT_TRUE(errors.empty());
  }
}

TEST_F(HeaderRewriteTest, ASharedHeaderIsNeverWrittenWithoutItsLock) {
  DbfBytes t;
  t.fields = {{"N", 'C', 3}};
  t.add({"abc"});
  files.writeFile("as.dbf", t.bytes());
  files.date = {2024, 3, 9};
  std::unique_ptr<WorkArea> table = opened("as.dbf", "AS", true);
  WorkArea& area = *table;
  area.setHeaderOutOfDate(true);
  files.failNth(FileOp::Lock, 1, 1);  // refused outright, not busy
  // "Write error" allows no default: the test handling quits, as the dialog's "Quit" would.
  EXPECT_THROW(area.writeTableHeader(), QuitSignal);
  EXPECT_EQ(codes(), std::vector<std::string>{"24/1011"});
  EXPECT_EQ(file("as.dbf"), t.bytes());
  EXPECT_TRUE(area.headerOutOfDate());
  // The next rewrite that gets the lock brings the header up to date.
  EXPECT_TRUE(area.writeTableHeader());
  EXPECT_EQ(file("as.dbf").substr(1, 3), "\x7C\x03\x09");
  EXPECT_TRUE(files.locks("as.dbf").empty());
}

TEST_F(WorkAreaIoTest, ASharedMemoIsNeverWrittenWithoutItsLock) {
  DbfBytes t = memoTable();
  t.add({"a", "         1"});
  files.writeFile("as.dbf", t.bytes());
  const std::string memo = memoBytes(2, {{1, "old"}});
  files.writeFile("as.dbt", memo);
  std::unique_ptr<WorkArea> area = opened("as.dbf", "AS", true);
  const int note = area->table().fieldIndex("NOTE");
  area->lockBytes(LockOp::FileLock);
  for (const std::string& text : {std::string("new"), std::string(700, 'n')}) {
    SCOPED_TRACE(text.size());
    errors.clear();
    files.failNth(FileOp::Lock, 1, kOsLockViolation);  // ENOLCK: refused, not busy
    EXPECT_THROW(area->writeField(note, Value::text(text)), QuitSignal);
    EXPECT_EQ(codes(), std::vector<std::string>{"24/1011"});
    EXPECT_EQ(file("as.dbt"), memo);
    EXPECT_EQ(area->readField(note).asText(), "old");
  }
  area->closeTable();
  EXPECT_EQ(file("as.dbf"), t.bytes());
}

TEST_F(WorkAreaIoTest, AFailedReadRaisesAReadErrorWithTheSystemCode) {
  DbfBytes t;
  t.fields = {{"N", 'C', 3}};
  t.add({"abc"}).add({"def"});
  files.writeFile("as.dbf", t.bytes());
  std::unique_ptr<WorkArea> area = opened("as.dbf", "AS", true);
  files.failNth(FileOp::Read, 1, kOsReadFault);
  EXPECT_THROW(area->readField(1), QuitSignal);
  ASSERT_EQ(codes(), std::vector<std::string>{"23/1010"});
  const ErrorRecord& e = errors[0];
  EXPECT_EQ(e.subsystem, "DBFNTX");
  EXPECT_EQ(e.description, "Read error");
  EXPECT_EQ(e.filename, "as.dbf");
  EXPECT_EQ(e.osCode, kOsReadFault);
  EXPECT_FALSE(e.canRetry || e.canDefault);
  // The cursor stayed; the next read succeeds.
  EXPECT_EQ(area->readField(1).asText(), "abc");
}

TEST_F(WorkAreaIoTest, AFailedWriteKeepsTheRecordPendingUntilItCanBeWritten) {
  DbfBytes t;
  t.fields = {{"N", 'C', 3}};
  t.add({"abc"}).add({"def"});
  files.writeFile("as.dbf", t.bytes());
  for (bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "shared" : "exclusive");
    errors.clear();
    std::unique_ptr<WorkArea> area = opened("as.dbf", "AS", shared);
    if (shared) area->lockBytes(LockOp::FileLock);
    area->writeField(1, Value::text("xyz"));
    files.failNth(FileOp::Write, 1, kOsDiskFull);
    // Through the rest of the table, as a pass over it goes.
    auto passTheRest = [&area] {
      while (area->moveBy(1)) continue;
    };
    EXPECT_THROW(passTheRest(), QuitSignal);
    ASSERT_EQ(codes(), std::vector<std::string>{"24/1011"});
    EXPECT_EQ(errors[0].description, "Write error");
    EXPECT_EQ(errors[0].filename, "");
    EXPECT_EQ(errors[0].osCode, 0);
    EXPECT_FALSE(errors[0].canRetry || errors[0].canDefault);
    EXPECT_EQ(file("as.dbf").substr(t.headerLength(), 4), " abc");
    area->closeTable();
    EXPECT_EQ(file("as.dbf").substr(t.headerLength(), 4), " xyz");
    files.writeFile("as.dbf", t.bytes());
  }
}

TEST_F(TableIoTest, AnInternalFailureStillWritesThePendingRecords) {
  DbfBytes t;
  t.fields = {{"N", 'C', 3}};
  for (int i = 0; i < 50; ++i) t.add({"old"});
  mem.files.writeFile("as.dbf", t.bytes());
  openAs();
  // Change every record up to the 30th; the cursor stays on it, unstored.
  DBEVAL(proc, [this] { FIELDPUT(proc, "N", Value::text("new")); },
         {.nextCount = 30, .rest = true});
  EXPECT_EQ(file("as.dbf"), t.bytes());  // all of it still in the cached block
  EXPECT_THROW(internalFailure(proc, 9001, "Error recovery failure"), ProcessExit);
  std::string bytes = file("as.dbf");
  for (int n = 1; n <= 50; ++n) {
    EXPECT_EQ(bytes.substr(t.headerLength() + (n - 1) * 4 + 1, 3), n <= 30 ? "new" : "old") << n;
  }
}

}  // namespace
}  // namespace przelicz::testing
