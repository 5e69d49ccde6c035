// An exclusive open on Linux holds a write lease, and the process never breaks it itself:
// every later open, create, erase or rename of that file within the process is refused as
// "in use" without opening the file again, whatever case the name is written in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/posix/posix_files.h"
#include "support/child_process.h"
#include "support/temp_folder.h"

namespace przelicz {
namespace {

// The state of the lease on `path` as /proc/locks shows it: "ACTIVE", "BREAKING", or "" when
// there is none.
std::string leaseState(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return "";
  std::ostringstream inode;
  inode << ':' << st.st_ino << ' ';
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    if (line.find("LEASE") == std::string::npos) continue;
    if (line.find(inode.str()) == std::string::npos) continue;
    std::istringstream words(line);
    std::string number, kind, state;
    words >> number >> kind >> state;
    return state;
  }
  return "";
}

TEST(ExclusiveLeaseTest, TheProcessNeverBreaksItsOwnLease) {
  testing::TempFolder dir;
  std::ofstream(dir.file("AS.DBF")) << "table";
  PosixFileSystem files, another;
  OpenResult held = files.open(dir.file("AS.DBF"), FileAccess::ReadWrite, FileShare::Exclusive);
  ASSERT_TRUE(held.file);
  if (!held.file->exclusiveGuard().starts_with("lease")) {
    GTEST_SKIP() << "this machine gives no lease here: " << held.file->exclusiveGuard();
  }
  ASSERT_EQ(leaseState(dir.file("AS.DBF")), "ACTIVE");

  // Through either file system object, by the exact name and by another case.
  for (PosixFileSystem* fs : {&files, &another}) {
    for (const char* name : {"AS.DBF", "as.dbf"}) {
      SCOPED_TRACE(name);
      const std::string path = dir.file(name);
      for (FileShare share : {FileShare::Shared, FileShare::Exclusive}) {
        OpenResult second = fs->open(path, FileAccess::ReadOnly, share);
        EXPECT_EQ(second.error, kOsSharingViolation);
        EXPECT_FALSE(second.file);
      }
      EXPECT_EQ(fs->create(path).error, kOsSharingViolation);
      EXPECT_EQ(fs->erase(path), kOsSharingViolation);
      EXPECT_EQ(fs->rename(path, dir.file("OTHER.DBF")), kOsSharingViolation);
      EXPECT_TRUE(fs->exists(path));
    }
  }
  EXPECT_EQ(leaseState(dir.file("AS.DBF")), "ACTIVE") << "a lease break was started";

  // Through a link of ours at the name and through a folder reached by one: the file is known
  // from a look at it that opens nothing, before any open of it.
  std::filesystem::create_symlink(dir.file("AS.DBF"), dir.file("link.dbf"));
  std::filesystem::create_directory_symlink(dir.path(), dir.file("folder"));
  for (const char* name : {"link.dbf", "FOLDER/as.dbf", "folder/link.dbf"}) {
    SCOPED_TRACE(name);
    const std::string path = dir.file(name);
    EXPECT_EQ(another.open(path, FileAccess::ReadWrite, FileShare::Shared).error,
              kOsSharingViolation);
    EXPECT_EQ(another.create(path).error, kOsSharingViolation);
  }
  EXPECT_EQ(another.erase(dir.file("folder/AS.DBF")), kOsSharingViolation);
  EXPECT_EQ(another.rename(dir.file("folder/AS.DBF"), dir.file("OTHER.DBF")), kOsSharingViolation);
  EXPECT_EQ(leaseState(dir.file("AS.DBF")), "ACTIVE") << "a lease break was started";

  held.file.reset();
  EXPECT_EQ(leaseState(dir.file("AS.DBF")), "");
  OpenResult again = another.open(dir.file("as.dbf"), FileAccess::ReadWrite, FileShare::Exclusive);
  ASSERT_TRUE(again.file);
  EXPECT_TRUE(again.file->exclusiveGuard().starts_with("lease ("));
}

// Another program's lease (here python's, as Samba would hold one): an open of ours is refused
// at once as "in use", and, as every open does, tells the holder, which gives the lease up
// when told and runs on. Erase and rename are refused the same way and leave the file where
// it is. Nothing here looks at the machine's list of locks.
TEST(ExclusiveLeaseTest, AnotherProgramsLeaseRefusesUsAndTellsItsHolder) {
  const char* const python = "/usr/bin/python3";
  if (::access(python, X_OK) != 0) GTEST_SKIP() << "needs " << python;
  testing::TempFolder dir;
  std::ofstream(dir.file("AS.DBF")) << "table";
  // On the break signal the holder gives the lease up and carries on with the file open;
  // each line it reads on standard input asks it to take the lease again.
  testing::ChildProcess holder({.argv = {python, "-c",
                                         "import fcntl, os, signal, sys\n"
                                         "told = 0\n"
                                         "def broken(sig, frame):\n"
                                         "    global told\n"
                                         "    told += 1\n"
                                         "    fcntl.fcntl(fd, fcntl.F_SETLEASE, fcntl.F_UNLCK)\n"
                                         "signal.signal(signal.SIGIO, broken)\n"
                                         "fd = os.open('AS.DBF', os.O_RDWR)\n"
                                         "for line in sys.stdin:\n"
                                         "    fcntl.fcntl(fd, fcntl.F_SETLEASE, fcntl.F_WRLCK)\n"
                                         "    print('leased', flush=True)\n"
                                         "print(told, os.read(fd, 100).decode(), flush=True)\n"},
                                .dir = dir.path(),
                                .inputPipe = true});
  PosixFileSystem files;
  int asks = 0;
  auto leaseAgain = [&] {
    holder.writeInput("again\n");
    ++asks;
    return holder.readLine() == "leased";
  };
  for (FileShare share : {FileShare::Shared, FileShare::Exclusive}) {
    ASSERT_TRUE(leaseAgain());
    EXPECT_EQ(files.open(dir.file("as.dbf"), FileAccess::ReadOnly, share).error,
              kOsSharingViolation);
  }
  ASSERT_TRUE(leaseAgain());
  EXPECT_EQ(files.erase(dir.file("AS.DBF")), kOsSharingViolation);
  ASSERT_TRUE(leaseAgain());
  EXPECT_EQ(files.rename(dir.file("AS.DBF"), dir.file("B.DBF")), kOsSharingViolation);
  ASSERT_TRUE(leaseAgain());
  EXPECT_EQ(files.create(dir.file("AS.DBF")).error, kOsSharingViolation);
  EXPECT_TRUE(std::filesystem::exists(dir.file("AS.DBF")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("B.DBF")));

  holder.closeInput();
  EXPECT_EQ(holder.readLine(), std::to_string(asks) + " table") << "told of every break";
  EXPECT_EQ(holder.wait(), 0);
}

// A program that merely has the file open, without a lock or a lease (python's plain open()):
// create over it, erase and rename are refused as "in use", and the file stays whole and in
// place under the holder, as an exclusive open of it is refused.
TEST(ExclusiveLeaseTest, APlainHolderKeepsCreateEraseAndRenameOff) {
  const char* const python = "/usr/bin/python3";
  if (::access(python, X_OK) != 0) GTEST_SKIP() << "needs " << python;
  testing::TempFolder dir;
  const std::string whole(2337, 'x');
  std::ofstream(dir.file("x.dbf")) << whole;
  testing::ChildProcess holder({.argv = {python, "-c",
                                         "import os, sys\n"
                                         "f = open('x.dbf', 'rb')\n"
                                         "print('ready', flush=True)\n"
                                         "sys.stdin.read()\n"
                                         "print(os.fstat(f.fileno()).st_size, flush=True)\n"},
                                .dir = dir.path(),
                                .inputPipe = true});
  ASSERT_EQ(holder.readLine(), "ready");
  PosixFileSystem files;
  OpenResult probe = files.open(dir.file("x.dbf"), FileAccess::ReadWrite, FileShare::Exclusive);
  ASSERT_EQ(probe.error, kOsSharingViolation) << "no lease on this machine: nothing to test";
  OpenResult created = files.create(dir.file("X.DBF"));
  EXPECT_EQ(created.error, kOsSharingViolation);
  EXPECT_FALSE(created.file);
  EXPECT_EQ(files.erase(dir.file("x.dbf")), kOsSharingViolation);
  EXPECT_EQ(files.rename(dir.file("x.dbf"), dir.file("y.dbf")), kOsSharingViolation);
  EXPECT_EQ(std::filesystem::file_size(dir.file("x.dbf")), whole.size());
  EXPECT_FALSE(std::filesystem::exists(dir.file("y.dbf")));
  holder.closeInput();
  EXPECT_EQ(holder.readLine(), std::to_string(whole.size()));
  EXPECT_EQ(holder.wait(), 0);

  // The holder gone, all three go through.
  EXPECT_EQ(files.rename(dir.file("x.dbf"), dir.file("y.dbf")), kOsOk);
  created = files.create(dir.file("y.dbf"));
  ASSERT_TRUE(created.file);
  uint64_t size = 1;
  EXPECT_EQ(created.file->size(size), kOsOk);
  EXPECT_EQ(size, 0u);
  created.file.reset();
  EXPECT_EQ(files.erase(dir.file("y.dbf")), kOsOk);
}

}  // namespace
}  // namespace przelicz
