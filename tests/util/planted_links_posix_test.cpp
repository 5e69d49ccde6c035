// Tables, memo files and the creation log in a folder that other users may write to: a
// symbolic link that another user planted at the name or in the folder part is refused as a
// file that cannot be created or opened, and nothing reaches the file it points at or comes
// out of it. (The error log's: tests/runtime/error_log_posix_test.cpp.)
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "core/error_record.h"
#include "support/planted_link.h"
#include "support/real_files_fixture.h"
#include "support/temp_folder.h"
#include "table/commands.h"
#include "table/create_commands.h"
#include "util/table_creation.h"

namespace przelicz {
namespace {

namespace fs = std::filesystem;

class PlantedLinksTest : public testing::PlantedLinksFixture<testing::RealFilesTest> {
 protected:
  PlantedLinksTest()
      : PlantedLinksFixture(testing::RealFilesOptions{.folderPrefix = "przelicz-shared-"}) {}
  void SetUp() override {
    PlantedLinksFixture::SetUp();
    // A record that cannot be defaulted is given up on, as a user's "Quit".
    handler.otherwise = testing::Answer::Break;
  }
  // The recorded errors as "GEN/SUB os OSCODE" texts.
  std::vector<std::string> errors() const {
    std::vector<std::string> out;
    for (const ErrorRecord& e : handler.errors)
      out.push_back(std::to_string(e.genCode) + "/" + std::to_string(e.subCode) + " os " +
                    std::to_string(e.osCode));
    return out;
  }
};

Value fieldList(const char* type) {
  return Value::array(
      {Value::array({Value::text("F"), Value::text(type), Value::integer(10), Value::integer(0)})});
}

TEST_F(PlantedLinksTest, DbcreateRefusesTheLinkAsATableOrMemoFileThatCannotBeCreated) {
  struct Case {
    const char *link, *type, *error;
  } cases[] = {
      {"x.dbf", "C", "20/1004 os 5"},
      {"X.DBF", "C", "20/1004 os 5"},  // the entry that the name matches without regard to case
      {"x.dbt", "M", "20/1004 os 0"},  // the memo file's error carries no code
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    for (const std::string& target : {victim, absent}) {
      plant(target, c.link);
      handler.errors.clear();
      try {
        DBCREATE(proc, Value::text("x"), fieldList(c.type));
      } catch (const BreakSignal&) {
      }
      EXPECT_EQ(errors(), std::vector<std::string>{c.error});
      EXPECT_EQ(contentOf(target), target == victim ? "precious" : "<missing>");
      // Nothing of the refused creation stays: a table left without its memo file would
      // later write its texts through the link.
      if (std::string_view(c.type) == "M") {
        EXPECT_FALSE(fs::exists(fs::symlink_status("x.dbf")));
      }
      fs::remove(c.link);
      fs::remove("x.dbf");
    }
  }
}

TEST_F(PlantedLinksTest, TheCreationLogIsNotWrittenThroughTheLink) {
  fs::create_directory("dane");
  // A link to a file that does not exist yet is not taken for a log to move aside, and the
  // log would be created where it points.
  plant(absent, "DOWOD.LOG");
  const Value args[] = {Value::text("dane\\DOWOD01,NAZWA,C,10,0"), Value(), Value::integer(7)};
  EXPECT_TRUE(TWORZ(proc, args).asLogical());
  EXPECT_EQ(errors(), std::vector<std::string>{"20/2011 os 5"});
  EXPECT_EQ(contentOf(absent), "<missing>");
  EXPECT_TRUE(fs::exists("dane/DOWOD01.dbf"));

  // A link to a file, while its predecessor is held open so that it cannot be moved aside.
  fs::remove("DOWOD.LOG");
  plant(victim, "DOWOD.LOG");
  std::ofstream("dowod_.txt") << "older\r\n";
  OpenResult held = files.open("dowod_.txt", FileAccess::ReadWrite, FileShare::Shared);
  ASSERT_EQ(held.error, kOsOk);
  handler.errors.clear();
  EXPECT_TRUE(TWORZ(proc, args).asLogical());
  EXPECT_EQ(errors(), std::vector<std::string>{"20/2011 os 5"});
  EXPECT_EQ(contentOf(victim), "precious");
}

// The log is moved aside to dowod_.txt and its first lines carried into the new log, which
// everyone may read: when DOWOD.LOG is another user's link, the link is moved as the entry it
// is, but nothing of the file it points at is read into the new log.
TEST_F(PlantedLinksTest, TheLogRotationCopiesNothingThroughTheLink) {
  fs::create_directory("dane");
  std::ofstream(victim, std::ios::binary) << "secret line\r\n";
  plant(victim, "DOWOD.LOG");
  const Value args[] = {Value::text("dane\\DOWOD01,NAZWA,C,10,0"), Value(), Value::integer(7)};
  EXPECT_TRUE(TWORZ(proc, args).asLogical());
  ASSERT_TRUE(fs::is_regular_file(fs::symlink_status("DOWOD.LOG")));
  const std::string log = contentOf("DOWOD.LOG");
  EXPECT_NE(log.find("plik: dane\\DOWOD01"), std::string::npos) << log;
  EXPECT_EQ(log.find("secret"), std::string::npos) << log;
  EXPECT_EQ(contentOf(victim), "secret line\r\n");
}

// A link in the folder part of the table's name: the table in the other user's folder is
// neither erased nor replaced.
TEST_F(PlantedLinksTest, TworzTouchesNothingBehindAFolderLink) {
  std::ofstream(elsewhere.file("DOWOD01.dbf")) << "precious";
  plant(elsewhere.path(), "dane");
  const Value args[] = {Value::text("dane\\DOWOD01,NAZWA,C,10,0"), Value(), Value::integer(7)};
  TWORZ(proc, args);
  EXPECT_EQ(errors(), std::vector<std::string>{"20/1004 os 5"});
  EXPECT_EQ(contentOf(elsewhere.file("DOWOD01.dbf")), "precious");
}

// A memo file opened with its table goes through no other user's link: the table does not
// open, and the file the link points at is not written.
TEST_F(PlantedLinksTest, AMemoFileBehindAnotherUsersLinkIsNotOpened) {
  DBCREATE(proc, Value::text("x"), fieldList("M"));
  ASSERT_EQ(errors(), std::vector<std::string>{});
  fs::remove("x.dbt");
  plant(victim, "x.dbt");
  DBUSEAREA(proc, Value::logical(true), Value(), Value::text("x"), Value(), Value::logical(true),
            Value());
  EXPECT_FALSE(USED(proc));
  EXPECT_FALSE(errors().empty());
  EXPECT_EQ(contentOf(victim), "precious");
}

}  // namespace
}  // namespace przelicz
