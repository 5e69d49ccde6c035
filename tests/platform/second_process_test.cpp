// Share modes and byte-range locks against a real second process: another program holding a
// table keeps us out exactly as another handle of our own does.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/native.h"
#include "support/table_holder.h"
#include "support/temp_folder.h"

namespace przelicz {
namespace {

using testing::TableHolder;

class SecondProcessTest : public ::testing::Test {
 protected:
  void SetUp() override { std::ofstream(path) << "table"; }
  testing::TempFolder dir{"przelicz-proc-"};
  std::string path = dir.file("AS.DBF");
  FileSystem& fs = nativePlatform().files;
};

TEST_F(SecondProcessTest, ShareModesKeepOtherProcessesOut) {
  struct Case {
    FileShare theirs, ours;
    int expected;
  } cases[] = {{FileShare::Shared, FileShare::Shared, 0},
               {FileShare::Shared, FileShare::Exclusive, kOsSharingViolation},
               {FileShare::Exclusive, FileShare::Shared, kOsSharingViolation},
               {FileShare::Exclusive, FileShare::Exclusive, kOsSharingViolation}};
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(&c - cases));  // its place in the table
    TableHolder other(path, c.theirs);
    ASSERT_TRUE(other.holding);
    // Our name differs in case: the lookup finds their file all the same.
    EXPECT_EQ(fs.open(dir.file("as.dbf"), FileAccess::ReadOnly, c.ours).error, c.expected);
    other.release();
    EXPECT_TRUE(fs.open(path, FileAccess::ReadWrite, FileShare::Exclusive).file);
  }
  // Nor can a file held by another process be erased or replaced.
  TableHolder other(path, FileShare::Shared);
  EXPECT_EQ(fs.erase(path), kOsSharingViolation);
  EXPECT_EQ(fs.create(path).error, kOsSharingViolation);
  other.release();
  std::ifstream in(path);
  std::string contents;
  in >> contents;
  EXPECT_EQ(contents, "table");
}

TEST_F(SecondProcessTest, RecordAndFileLocksOfAnotherProcess) {
  TableHolder other(path, FileShare::Shared, 1000000005, 1);
  ASSERT_TRUE(other.holding);
  auto ours = fs.open(path, FileAccess::ReadWrite, FileShare::Shared).file;
  ASSERT_TRUE(ours);
  EXPECT_EQ(ours->lock(1000000005, 1, LockKind::Exclusive, LockWait::FailAtOnce), kOsLockViolation);
  EXPECT_EQ(ours->lock(1000000001, 1000000000, LockKind::Exclusive, LockWait::FailAtOnce),
            kOsLockViolation);
  EXPECT_EQ(ours->lock(1000000000, 1, LockKind::Exclusive, LockWait::FailAtOnce), 0);
  other.release();  // its locks end with it
  EXPECT_EQ(ours->lock(1000000001, 1000000000, LockKind::Exclusive, LockWait::FailAtOnce), 0);
}

}  // namespace
}  // namespace przelicz
