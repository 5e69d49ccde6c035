// FLOCK, RLOCK and DBAPPEND on the memory platform: two work areas over one table file
// stand for two programs, since their handles' locks conflict as two processes' do.
#include <gtest/gtest.h>

#include "table/commands.h"
#include "table/field_access.h"
#include "table/lock_commands.h"
#include "table/table_description.h"
#include "table/table_locks.h"
#include "table/work_area.h"
#include "table/work_area_registry.h"
#include "tests/table/dbf_bytes.h"
#include "tests/table/table_fixture.h"

namespace przelicz::testing {
namespace {

// Runs the locking and append commands against a ten-record t.dbf and checks the work area, the
// raised errors and the bytes in the file. The commands act on the selected work area, so a test
// with two holders switches with select() before it speaks for the other one. open() leaves the
// area it opened selected, which decides who issues the next command. Shared tables take real
// locks and write an append at once; exclusive ones lock nothing in the file and write later.
class LocksTest : public TableFixture {
 protected:
  LocksTest() {
    DbfBytes t;
    t.fields = {{"NAME", 'C', 4}, {"QTY", 'N', 3}};
    // Record i holds "r" plus i and the quantity i. A record takes 8 bytes: the deletion mark, 4
    // of NAME and 3 of QTY.
    for (int i = 1; i <= 10; ++i) t.add({"r" + std::to_string(i), std::to_string(i)});
    mem.files.writeFile("t.dbf", t.bytes());
  }
  // Opens t.dbf in work area `n` under `alias`, shared unless told otherwise.
  WorkArea* open(int n, const char* alias, bool shared = true, bool readOnly = false) {
    // The area must be selected first, because DBUSEAREA is told not to pick a new one and opens
    // the table in the current area.
    tables(proc).select(n);
    DBUSEAREA(proc, false, "", "t", alias, shared, readOnly);
    return currentWorkArea(proc);
  }
  void select(int n) { tables(proc).select(n); }
  uint32_t headerCount() {
    // Bytes 4 to 7 of a DBF header hold the record count. It is read from the file itself, so it
    // shows what another program would see.
    return readU32(reinterpret_cast<const uint8_t*>(file("t.dbf").data() + 4));
  }
};

TEST_F(LocksTest, WithoutATableEachCommandRaisesWorkareaNotInUse) {
  EXPECT_FALSE(FLOCK(proc));
  EXPECT_FALSE(RLOCK(proc));
  // Set beforehand, so that a command which cleared the flag would be noticed.
  proc.netErr = true;
  DBAPPEND(proc);
  EXPECT_TRUE(proc.netErr);  // nothing was attempted, so the flag is left alone
  ASSERT_EQ(errors.size(), 3u);
  const char* operations[] = {"FLOCK", "RLOCK", "DBAPPEND"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(errors[i].subsystem, "DBCMD");
    EXPECT_EQ(errors[i].genCode, 35);
    EXPECT_EQ(errors[i].subCode, 2001);
    EXPECT_EQ(errors[i].description, "Workarea not in use");
    EXPECT_EQ(errors[i].operation, operations[i]);
    EXPECT_TRUE(errors[i].canDefault);
  }
}

TEST_F(LocksTest, AnExclusiveTableLocksNothingInTheFile) {
  WorkArea* a = open(1, "ONE", false);
  ASSERT_TRUE(a);
  EXPECT_TRUE(RLOCK(proc));
  EXPECT_TRUE(FLOCK(proc));
  EXPECT_TRUE(a->lockedRecords().empty());
  EXPECT_FALSE(a->fileLocked());
  EXPECT_TRUE(errors.empty());
}

TEST_F(LocksTest, RecordAndFileLocksExcludeEachOtherAcrossHandles) {
  WorkArea* a = open(1, "ONE");
  WorkArea* b = open(2, "TWO");
  ASSERT_TRUE(a && b);
  select(1);
  a->moveToRecord(3);
  ASSERT_TRUE(RLOCK(proc));
  select(2);
  b->moveToRecord(3);
  EXPECT_FALSE(RLOCK(proc)) << "record held by the other";
  EXPECT_FALSE(FLOCK(proc)) << "a record lock keeps the file lock out";
  EXPECT_FALSE(b->fileLocked());

  // Locking record 5 releases 3, after writing the change pending on 3.
  select(1);
  FIELDPUT(proc, "NAME", Value::text("x3"));
  a->moveToRecord(5);
  // One RLOCK does three things in order: it stores the pending NAME of record 3, releases 3 and
  // locks 5. Releasing before storing would let the other holder lock the record and read the old
  // name.
  ASSERT_TRUE(RLOCK(proc));
  EXPECT_EQ(a->lockedRecords(), std::vector<uint32_t>{5});
  select(2);
  b->moveToRecord(3);
  EXPECT_TRUE(RLOCK(proc));
  EXPECT_EQ(FIELDGET(proc, "NAME").asText(), "x3  ") << "record read again under the lock";
  b->moveToRecord(5);
  EXPECT_FALSE(RLOCK(proc));
  EXPECT_TRUE(b->lockedRecords().empty()) << "a refused RLOCK still released record 3";

  // The file lock of one keeps every record lock of the other out.
  select(1);
  // Lets go of record 5, which would otherwise refuse the FLOCK below.
  a->unlockRequest(0);
  select(2);
  ASSERT_TRUE(FLOCK(proc));
  select(1);
  // The first record, one in the middle and the last: the file lock must cover the whole table.
  for (uint32_t n : {1u, 5u, 10u}) {
    a->moveToRecord(n);
    EXPECT_FALSE(RLOCK(proc)) << n;
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(LocksTest, WritingNeedsTheRecordLockOrTheFileLock) {
  WorkArea* a = open(1, "ONE");
  ASSERT_TRUE(a);
  a->moveToRecord(2);
  // The error allows no default: the test handler quits, as the dialog's "Quit" would.
  EXPECT_THROW(FIELDPUT(proc, "QTY", Value::integer(7)), QuitSignal);
  // The quit request is cleared so that the same process can carry on with the test.
  proc.quitRequested = false;
  EXPECT_EQ(codes(), std::vector<std::string>{"38/1022"});
  EXPECT_EQ(errors[0].description, "Lock required");
  // One file lock permits writes to records 2 and 4 alike, with no RLOCK on either.
  EXPECT_TRUE(FLOCK(proc));
  FIELDPUT(proc, "QTY", Value::integer(7));
  a->moveToRecord(4);
  FIELDPUT(proc, "QTY", Value::integer(8));
  DBCLOSEAREA(proc);
  EXPECT_EQ(codes().size(), 1u);
  std::string bytes = file("t.dbf");
  // The header takes 98 bytes: 32 fixed, 32 for each of two fields and 2 at the end. QTY lies 5
  // bytes into a record, so record 2 has it at 98 + 8 + 5 = 111 and record 4 at 98 + 24 + 5 = 127.
  int header = 32 + 2 * 32 + 2;
  EXPECT_EQ(bytes.substr(header + 1 * 8 + 5, 3), "  7");
  EXPECT_EQ(bytes.substr(header + 3 * 8 + 5, 3), "  8");
}

TEST_F(LocksTest, ASharedAppendWritesTheBlankRecordAndTheHeaderAtOnceAndKeepsItLocked) {
  mem.files.date = {2026, 3, 9};
  WorkArea* a = open(1, "ONE");
  WorkArea* b = open(2, "TWO");
  select(1);
  proc.netErr = true;
  DBAPPEND(proc);
  EXPECT_FALSE(proc.netErr);
  EXPECT_EQ(a->recordNumber(), 11u);
  EXPECT_EQ(a->lockedRecords(), std::vector<uint32_t>{11});
  std::string bytes = file("t.dbf");
  EXPECT_EQ(bytes.size(), 32u + 64 + 2 + 11 * 8) << "no end-of-file mark after a shared append";
  EXPECT_EQ(bytes.substr(bytes.size() - 8), std::string(8, ' '));
  EXPECT_EQ(headerCount(), 11u);
  // The header stores the date of the change as year less 1900, month and day: 2026 gives 126,
  // which is 0x7e.
  EXPECT_EQ(bytes.substr(1, 3), std::string("\x7e\x03\x09", 3));

  // The other sees the new record, cannot lock it, and appends after it.
  select(2);
  b->moveToRecord(11);
  EXPECT_FALSE(RLOCK(proc));
  DBAPPEND(proc);
  EXPECT_FALSE(proc.netErr);
  EXPECT_EQ(b->recordNumber(), 12u);
  EXPECT_EQ(headerCount(), 12u);
  // No RLOCK is needed here, since DBAPPEND left record 12 locked for this area.
  FIELDPUT(proc, "NAME", Value::text("new"));
  select(1);
  FIELDPUT(proc, "NAME", Value::text("old"));  // record 11 stays locked after the append
  closeAllTables(proc);
  bytes = file("t.dbf");
  // The leading space is the deletion mark, followed by NAME padded to 4 and a blank QTY.
  EXPECT_EQ(bytes.substr(98 + 10 * 8, 8), " old    ");
  EXPECT_EQ(bytes.substr(98 + 11 * 8, 8), " new    ");
  EXPECT_TRUE(errors.empty());
}

TEST_F(LocksTest, AnAppendWhileAnotherHoldsTheFileLockFailsWithAppendLockFailed) {
  WorkArea* a = open(1, "ONE");
  open(2, "TWO");
  // Area 2 was opened last and is still selected, so TWO takes the file lock.
  ASSERT_TRUE(FLOCK(proc));
  select(1);
  DBAPPEND(proc);
  EXPECT_TRUE(proc.netErr);
  ASSERT_EQ(codes(), std::vector<std::string>{"40/1024"});
  EXPECT_EQ(errors[0].description, "Append lock failed");
  EXPECT_EQ(errors[0].subsystem, "DBFNTX");
  EXPECT_TRUE(errors[0].canDefault);
  // The refused append must not move the count, neither in the work area nor in the header.
  EXPECT_EQ(a->recordCount(), 10u);
  EXPECT_EQ(headerCount(), 10u);
  // The append lock was released: the holder of the file lock can append.
  select(2);
  DBAPPEND(proc);
  EXPECT_FALSE(proc.netErr);
  EXPECT_EQ(headerCount(), 11u);
}

TEST_F(LocksTest, AnAppendToAReadOnlyTableIsRefused) {
  WorkArea* a = open(1, "ONE", true, true);
  EXPECT_THROW(DBAPPEND(proc), QuitSignal);
  EXPECT_EQ(a->recordCount(), 10u);
  EXPECT_EQ(codes(), std::vector<std::string>{"39/1025"});
  EXPECT_FALSE(errors[0].canDefault);
}

TEST_F(LocksTest, AnExclusiveAppendReachesTheFileWhenStoredAndTheHeaderAtClose) {
  WorkArea* a = open(1, "ONE", false);
  std::string before = file("t.dbf");
  DBAPPEND(proc);
  EXPECT_FALSE(proc.netErr);
  EXPECT_EQ(a->recordNumber(), 11u);
  // The new record exists only in the work area so far; not one byte of the file has changed.
  EXPECT_EQ(file("t.dbf"), before);
  FIELDPUT(proc, "NAME", Value::text("z"));
  DBCLOSEAREA(proc);
  std::string bytes = file("t.dbf");
  // Unlike a shared append, the close adds an end-of-file mark: 98 + 88 + 1 = 187 bytes.
  ASSERT_EQ(bytes.size(), 98u + 11 * 8 + 1);
  EXPECT_EQ(headerCount(), 11u);
  EXPECT_EQ(bytes.substr(98 + 10 * 8), " z      \x1a");
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace przelicz::testing
