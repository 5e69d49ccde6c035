// The lock part of an open table: two handles of one memory file stand for two programs,
// since their byte-range locks conflict as two processes' do.
#include "table/lock_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/memory/memory_files.h"
#include "table/table_locks.h"

namespace przelicz::testing {
namespace {

// Drives two LockState objects, each through its own shared handle of the same t.dbf, and watches
// what they leave locked in the memory file. The helpers a() and b() apply one operation for one
// holder and return whether it was granted, while ranges() counts the byte ranges of both holders
// together. A test can so compare the answer, the state a LockState reports and the locks in the
// file. The file system is declared before the handles so that it outlives them on destruction.
class LockStateTest : public ::testing::Test {
 protected:
  LockStateTest() {
    fs.writeFile("t.dbf", std::string(100, ' '));
    fileA = fs.open("t.dbf", FileAccess::ReadWrite, FileShare::Shared).file;
    fileB = fs.open("t.dbf", FileAccess::ReadWrite, FileShare::Shared).file;
  }
  bool a(LockOp op, uint32_t n = 0) { return locksA.apply(*fileA, op, n); }
  bool b(LockOp op, uint32_t n = 0) { return locksB.apply(*fileB, op, n); }
  size_t ranges() { return fs.locks("t.dbf").size(); }

  MemoryFileSystem fs;
  std::unique_ptr<File> fileA, fileB;
  LockState locksA, locksB;
};

TEST_F(LockStateTest, RecordFileAndHeaderBytesConflictBetweenHolders) {
  // The steps share one state and must run in this order, since an answer depends on the locks
  // left by the steps before. When B gets the file lock, A's header byte is still held, so the
  // total goes from 1 to 2.
  struct Step {
    char who;
    LockOp op;
    uint32_t record;
    bool granted;
    size_t rangesAfter;
  } steps[] = {
      {'A', LockOp::RecordLock, 5, true, 1},
      {'B', LockOp::RecordLock, 5, false, 1},
      {'B', LockOp::RecordLock, 6, true, 2},
      {'B', LockOp::FileLock, 0, false, 2},   // A's record 5 lies in the file lock's range
      {'A', LockOp::HeaderLock, 0, true, 3},  // the header byte is outside it
      {'A', LockOp::AppendLock, 0, true, 3},  // the same byte, held already
      {'A', LockOp::RecordUnlock, 5, true, 2},
      {'B', LockOp::RecordUnlock, 6, true, 1},
      {'B', LockOp::FileLock, 0, true, 2},
      {'B', LockOp::RecordLock, 7, true, 2},  // covered by the file lock: no byte of its own
      {'A', LockOp::RecordLock, 7, false, 2},
      {'B', LockOp::FileUnlock, 0, true, 1},
      {'A', LockOp::HeaderUnlock, 0, true, 0},
      {'A', LockOp::AppendUnlock, 0, true, 0},  // released already
  };
  int i = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::Message() << "step " << ++i);
    EXPECT_EQ(s.who == 'A' ? a(s.op, s.record) : b(s.op, s.record), s.granted);
    EXPECT_EQ(ranges(), s.rangesAfter);
  }
  EXPECT_FALSE(locksA.fileLocked() || locksA.headerLocked() || locksB.fileLocked());
}

TEST_F(LockStateTest, LocksSitAtTheBytesTheOtherProgramsUse) {
  ASSERT_TRUE(a(LockOp::RecordLock, 3));
  ASSERT_TRUE(a(LockOp::HeaderLock));
  ASSERT_TRUE(b(LockOp::RecordLock, 9));
  // A's record 3 would keep B's file lock out, so it is released first; record 9 goes too, which
  // leaves two ranges to compare.
  ASSERT_TRUE(a(LockOp::RecordUnlock, 3));
  ASSERT_TRUE(b(LockOp::RecordUnlock, 9));
  ASSERT_TRUE(b(LockOp::FileLock));
  std::vector<std::pair<uint64_t, uint64_t>> held;
  for (const MemoryLockRange& r : fs.locks("t.dbf")) held.emplace_back(r.offset, r.length);
  // Sorting by offset makes the comparison independent of the order in which the file system lists
  // its locks.
  std::sort(held.begin(), held.end());
  const std::vector<std::pair<uint64_t, uint64_t>> expected = {{kHeaderLockOffset, 1},
                                                               {kFileLockOffset, kFileLockLength}};
  EXPECT_EQ(held, expected);
  EXPECT_TRUE(locksA.headerLocked());
  EXPECT_TRUE(locksB.fileLocked());
}

TEST_F(LockStateTest, TheRecordListKeepsOrderAndForgetsOnRequest) {
  for (uint32_t n : {4u, 2u, 9u}) locksA.addRecord(n);
  EXPECT_TRUE(locksA.holdsRecord(2));
  EXPECT_FALSE(locksA.holdsRecord(3));
  EXPECT_FALSE(locksA.dropRecord(3));
  EXPECT_TRUE(locksA.dropRecord(2));
  EXPECT_EQ(locksA.records(), (std::vector<uint32_t>{4, 9}));
  ASSERT_TRUE(a(LockOp::FileLock));
  // clear() empties the record list and the file lock state together; the checks look at the
  // object, not at the ranges in the file.
  locksA.clear();
  EXPECT_TRUE(locksA.records().empty());
  EXPECT_FALSE(locksA.fileLocked());
}

}  // namespace
}  // namespace przelicz::testing
