// An exclusive open on Linux holds a write lease, and the process never breaks it itself:
// every later open, create, erase or rename of that file within the process is refused as
// "in use" without opening the file again, whatever case the name is written in.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/posix/posix_files.h"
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
  if (held.file->exclusiveGuard() != "lease") {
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
  EXPECT_EQ(again.file->exclusiveGuard(), "lease");
}

}  // namespace
}  // namespace przelicz
