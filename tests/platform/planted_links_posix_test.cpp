// Files in a folder that other users may write to: a symbolic link, at the name or in the
// folder part, is followed only when it belongs to the user running the program (or root).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/posix/posix_files.h"
#include "support/planted_link.h"
#include "support/temp_folder.h"

namespace przelicz {
namespace {

namespace fs = std::filesystem;

void put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class PlantedLinksTest : public testing::PlantedLinksFixture<> {
 protected:
  void SetUp() override {
    PlantedLinksFixture::SetUp();
    if (IsSkipped()) return;
    fs::create_directory(shared.file("sub"));
  }

  PosixFileSystem files;
  testing::TempFolder shared{"przelicz-shared-"};
};

TEST_F(PlantedLinksTest, OnlyLinksOfTheRunningUserAreFollowed) {
  struct Link {
    const char* name;
    std::string target;
    bool foreign;
  };
  struct Case {
    const char* what;
    std::vector<Link> links;
    const char* create;
    int error;
    std::string landsIn;  // the file that holds what was written, or stays as it was
  } cases[] = {
      {"another user's link to a file",
       {{"error.log", victim, true}},
       "error.log",
       kOsAccessDenied,
       victim},
      {"another user's link to nothing",
       {{"error.log", absent, true}},
       "error.log",
       kOsAccessDenied,
       absent},
      {"the entry matched without regard to case",
       {{"ERROR.LOG", victim, true}},
       "error.log",
       kOsAccessDenied,
       victim},
      {"our link leading to another user's link",
       {{"error.log", shared.file("sub/hop"), false}, {"sub/hop", victim, true}},
       "error.log",
       kOsAccessDenied,
       victim},
      {"our link to a file", {{"error.log", victim, false}}, "error.log", kOsOk, victim},
      {"our link to nothing", {{"error.log", absent, false}}, "error.log", kOsOk, absent},
      {"our relative link, read from its own folder",
       {{"sub/log", "hop", false}, {"sub/hop", victim, false}},
       "sub\\LOG",
       kOsOk,
       victim},
      {"our link to itself",
       {{"error.log", "error.log", false}},
       "error.log",
       kOsPathNotFound,
       victim},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Link& link : c.links) {
      plant(link.target, shared.file(link.name), link.foreign);
    }
    OpenResult created = files.create(shared.file(c.create));
    EXPECT_EQ(created.error, c.error);
    if (created.file) {
      EXPECT_EQ(contentOf(c.landsIn), "");  // replaced
      ASSERT_EQ(created.file->writeAt(0, "new", 3).error, kOsOk);
      created.file.reset();
      EXPECT_EQ(contentOf(c.landsIn), "new");
    } else {
      EXPECT_EQ(contentOf(c.landsIn), c.landsIn == victim ? "precious" : "<missing>");
    }
    for (const Link& link : c.links) fs::remove(shared.file(link.name));
    fs::remove(absent);
    put(victim, "precious");
  }
}

// Opening an existing file, for writing or for reading, goes through a link (at the name or
// in the folder part) only when every link on the way is ours.
TEST_F(PlantedLinksTest, AnExistingFileIsOpenedOnlyThroughTrustedLinks) {
  struct Link {
    const char* name;
    std::string target;
    bool foreign;
  };
  const std::string up = "../../" + fs::path(elsewhere.path()).filename().string();
  struct Case {
    const char* what;
    std::vector<Link> links;
    const char* open;
    int error;
  } cases[] = {
      {"another user's link at the name", {{"AS.DBF", victim, true}}, "AS.DBF", kOsAccessDenied},
      {"the entry matched without regard to case",
       {{"AS.DBF", victim, true}},
       "as.dbf",
       kOsAccessDenied},
      {"another user's link in the folder part",
       {{"dane", elsewhere.path(), true}},
       "dane\\victim",
       kOsAccessDenied},
      {"our folder link leading to another user's",
       {{"dane", shared.file("sub/hop"), false}, {"sub/hop", elsewhere.path(), true}},
       "DANE/victim",
       kOsAccessDenied},
      {"our link to another user's link at the name",
       {{"AS.DBF", shared.file("sub/hop"), false}, {"sub/hop", victim, true}},
       "AS.DBF",
       kOsAccessDenied},
      {"our link at the name", {{"AS.DBF", victim, false}}, "as.dbf", kOsOk},
      {"our link in the folder part", {{"dane", elsewhere.path(), false}}, "dane\\victim", kOsOk},
      {"our relative folder link, read from its own folder",
       {{"sub/dane", up, false}},
       "sub/dane/victim",
       kOsOk},
      {"a chain of our links", {{"a", "b", false}, {"b", victim, false}}, "a", kOsOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Link& link : c.links) {
      plant(link.target, shared.file(link.name), link.foreign);
    }
    for (FileAccess access : {FileAccess::ReadWrite, FileAccess::ReadOnly}) {
      OpenResult opened = files.open(shared.file(c.open), access, FileShare::Shared);
      EXPECT_EQ(opened.error, c.error);
      EXPECT_EQ(opened.file != nullptr, c.error == kOsOk);
      if (opened.file && access == FileAccess::ReadWrite) {
        ASSERT_EQ(opened.file->writeAt(0, "PRECIOUS", 8).error, kOsOk);
      }
    }
    EXPECT_EQ(contentOf(victim), c.error == kOsOk ? "PRECIOUS" : "precious");
    for (const Link& link : c.links) fs::remove(shared.file(link.name));
    put(victim, "precious");
  }
}

// Another user's link in the folder part of a name: nothing is created, erased or moved in
// the folder it leads to. A link of ours there is followed as any folder is.
TEST_F(PlantedLinksTest, CreateEraseAndRenameFollowOnlyTrustedFolderLinks) {
  for (bool foreign : {true, false}) {
    SCOPED_TRACE(foreign ? "another user's folder link" : "our folder link");
    plant(elsewhere.path(), shared.file("dane"), foreign);
    put(shared.file("mine"), "mine");
    const int expected = foreign ? kOsAccessDenied : kOsOk;

    OpenResult created = files.create(shared.file("dane/DOWOD01.dbf"));
    EXPECT_EQ(created.error, expected);
    created.file.reset();
    EXPECT_EQ(fs::exists(elsewhere.file("DOWOD01.dbf")), !foreign);
    EXPECT_EQ(files.rename(shared.file("dane\\victim"), shared.file("moved")), expected);
    EXPECT_EQ(files.rename(shared.file("mine"), shared.file("dane/mine")), expected);
    EXPECT_EQ(fs::exists(elsewhere.file("mine")), !foreign);
    EXPECT_EQ(files.erase(shared.file("dane/DOWOD01.dbf")), foreign ? kOsAccessDenied : kOsOk);
    if (foreign) {
      EXPECT_EQ(files.erase(shared.file("dane/victim")), kOsAccessDenied);
      EXPECT_EQ(contentOf(victim), "precious");
    }
    EXPECT_EQ(contentOf(shared.file("moved")), foreign ? "<missing>" : "precious");
    fs::remove(shared.file("dane"));
    fs::remove(shared.file("mine"));
    fs::remove(shared.file("moved"));
    fs::remove(elsewhere.file("mine"));
    put(victim, "precious");
  }
  // Erasing another user's link at the name takes the link away and leaves its target.
  plant(victim, shared.file("error.log"));
  EXPECT_EQ(files.erase(shared.file("error.log")), kOsOk);
  EXPECT_FALSE(fs::exists(fs::symlink_status(shared.file("error.log"))));
  EXPECT_EQ(contentOf(victim), "precious");
}

// Another user keeps turning a part of the name into a link to the victim and back into a
// file or folder of their own while the program opens or creates the name again and again
// and writes to it: nothing ever reaches the victim, however the turns fall between the
// program's steps. (A look at the name before an open that follows it loses this race in
// most runs.)
TEST_F(PlantedLinksTest, ALinkSwappedInDuringAnOpenIsNeverFollowed) {
  struct Case {
    const char* what;
    bool create;
    bool folder;  // the folder part is swapped, not the name
  } cases[] = {
      {"create, at the name", true, false},
      {"open for writing, at the name", false, false},
      {"open for writing, in the folder part", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string swapped = shared.file(c.folder ? "dane" : "victim");
    const std::string link = shared.file(".link");
    if (c.folder) {
      fs::create_directory(swapped);
      put(swapped + "/victim", "theirs");
    } else {
      put(swapped, "theirs");
    }
    plant(c.folder ? elsewhere.path() : victim, link);
    const std::string name = c.folder ? swapped + "/victim" : swapped;
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
      // One system call per turn, so that turns fall between the program's steps often.
      while (!stop) ::renameat2(AT_FDCWD, link.c_str(), AT_FDCWD, swapped.c_str(), RENAME_EXCHANGE);
    });
    int opened = 0;
    for (int i = 0; i < 10000; ++i) {
      OpenResult result = c.create ? files.create(name)
                                   : files.open(name, FileAccess::ReadWrite, FileShare::Shared);
      if (!result.file) continue;
      ++opened;
      result.file->writeAt(0, "mine", 4);
    }
    stop = true;
    swapper.join();
    EXPECT_EQ(contentOf(victim), "precious");
    EXPECT_GT(opened, 0);
    // The swapper may have stopped with the two exchanged: neither is followed when removed.
    fs::remove_all(link);
    fs::remove_all(swapped);
  }
}

}  // namespace
}  // namespace przelicz
