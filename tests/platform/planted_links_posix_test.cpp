// Creating files in a folder that other users may write to: a symbolic link at the name is
// followed only when it belongs to the user running the program.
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
using testing::plantLink;

std::string contentOf(const std::string& path) {
  if (!fs::exists(fs::symlink_status(path)) || !fs::exists(path)) return "<missing>";
  return testing::readWholeFile(path);
}

void put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class PlantedLinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::optional<uid_t> other = testing::otherUser();
    if (!other) GTEST_SKIP() << testing::kNeedsRoot;
    stranger = *other;
    fs::create_directory(shared.file("sub"));
    put(elsewhere.file("victim"), "precious");
  }

  PosixFileSystem files;
  testing::TempFolder shared{"przelicz-shared-"}, elsewhere{"przelicz-elsewhere-"};
  uid_t stranger = 0;
  const uid_t self = ::geteuid();
};

TEST_F(PlantedLinksTest, OnlyLinksOfTheRunningUserAreFollowed) {
  struct Link {
    const char* name;
    std::string target;
    bool foreign;
  };
  const std::string victim = elsewhere.file("victim"), absent = elsewhere.file("absent");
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
      plantLink(link.target, shared.file(link.name), link.foreign ? stranger : self);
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

// Another user keeps turning the name into a link to the victim and back into a file of
// their own while the program creates it again and again: nothing ever reaches the victim,
// however the turns fall between the program's steps. (A look at the name before an open
// that follows it loses this race in most runs.)
TEST_F(PlantedLinksTest, ALinkSwappedInDuringTheCreateIsNeverFollowed) {
  const std::string name = shared.file("error.log"), victim = elsewhere.file("victim");
  const std::string link = shared.file(".link");
  put(name, "theirs");
  plantLink(victim, link, stranger);
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    // One system call per turn, so that turns fall between the program's steps often.
    while (!stop) ::renameat2(AT_FDCWD, link.c_str(), AT_FDCWD, name.c_str(), RENAME_EXCHANGE);
  });
  int created = 0;
  for (int i = 0; i < 20000; ++i) {
    OpenResult result = files.create(name);
    if (!result.file) continue;
    ++created;
    result.file->writeAt(0, "mine", 4);
  }
  stop = true;
  swapper.join();
  EXPECT_EQ(contentOf(victim), "precious");
  EXPECT_GT(created, 0);
}

}  // namespace
}  // namespace przelicz
