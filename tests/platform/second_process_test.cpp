// Share modes and byte-range locks against a real second process: another program holding a
// table keeps us out exactly as another handle of our own does.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/posix/posix_files.h"

namespace przelicz {
namespace {

// A child process that opens `path` with `share`, optionally locks a byte range, and holds
// both until release() (or its end).
class Holder {
 public:
  Holder(const std::string& path, FileShare share, uint64_t lockAt = 0, uint64_t lockLength = 0) {
    int ready[2], done[2];
    EXPECT_EQ(pipe(ready), 0);
    EXPECT_EQ(pipe(done), 0);
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(done[1]);
      PosixFileSystem fs;
      auto opened = fs.open(path, FileAccess::ReadWrite, share);
      char ok = opened.file ? '1' : '0';
      if (opened.file && lockLength &&
          opened.file->lock(lockAt, lockLength, LockKind::Exclusive, LockWait::FailAtOnce) != 0) {
        ok = '0';
      }
      (void)!write(ready[1], &ok, 1);
      char c;
      (void)!read(done[0], &c, 1);
      _exit(0);
    }
    close(ready[1]);
    close(done[0]);
    release_ = done[1];
    char ok = '0';
    EXPECT_EQ(read(ready[0], &ok, 1), 1);
    close(ready[0]);
    holding = ok == '1';
  }
  ~Holder() { release(); }
  void release() {
    if (pid_ <= 0) return;
    close(release_);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  bool holding = false;

 private:
  pid_t pid_ = -1;
  int release_ = -1;
};

class SecondProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "przelicz-proc-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    path = dir + "/AS.DBF";
    std::ofstream(path) << "table";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string dir, path;
  PosixFileSystem fs;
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
    Holder other(path, c.theirs);
    ASSERT_TRUE(other.holding);
    // Our name differs in case: the lookup finds their file all the same.
    EXPECT_EQ(fs.open(dir + "/as.dbf", FileAccess::ReadOnly, c.ours).error, c.expected);
    other.release();
    EXPECT_TRUE(fs.open(path, FileAccess::ReadWrite, FileShare::Exclusive).file);
  }
  // Nor can a file held by another process be erased or replaced.
  Holder other(path, FileShare::Shared);
  EXPECT_EQ(fs.erase(path), kOsSharingViolation);
  EXPECT_EQ(fs.create(path).error, kOsSharingViolation);
  other.release();
  std::ifstream in(path);
  std::string contents;
  in >> contents;
  EXPECT_EQ(contents, "table");
}

TEST_F(SecondProcessTest, RecordAndFileLocksOfAnotherProcess) {
  Holder other(path, FileShare::Shared, 1000000005, 1);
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
