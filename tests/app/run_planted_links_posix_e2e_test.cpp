// The built przelicz in a folder that other users may write to: neither the price table nor
// the error log written after "Quit" is reached through another user's symbolic link.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e_support.h"
#include "support/planted_link.h"

namespace przelicz::e2e {
namespace {

class RunPlantedLinksE2eTest : public testing::PlantedLinksFixture<> {};

TEST_F(RunPlantedLinksE2eTest, ErrorLogFollowsOnlyALinkOfTheRunningUser) {
  // A price that x 1.1 needs 11 characters ends the run in the error dialog, which answers
  // "Quit" at once without a terminal.
  const std::string table = priceTableBytes({{false, "Kawa", "9999999.99", "", "22", ""}});
  for (bool foreign : {true, false}) {
    SCOPED_TRACE(foreign ? "another user's link" : "our own link");
    TempDir dir;
    writeFile(dir.file("AS.DBF"), table);
    writeFile(victim, "precious");
    plant(victim, dir.file("error.log"), foreign);

    RunResult run = runPrzelicz(dir.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("Error DBFNTX/1021  Data width error"), std::string::npos) << run.err;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("error.log")));
    const std::string log = readFile(victim);
    if (foreign) {
      EXPECT_EQ(log, "precious");
    } else {
      EXPECT_NE(log.find("System Code .....: 1021\r\n"), std::string::npos) << log;
    }
  }
}

// AS.DBF as another user's link to their own table: the job refuses it as a table it cannot
// have ("NIE ktos pracuje") and the other table stays as it was. Through our own link the
// table is recalculated as usual.
TEST_F(RunPlantedLinksE2eTest, ThePriceTableIsRecalculatedOnlyThroughALinkOfTheRunningUser) {
  const std::string table = priceTableBytes({{false, "Kawa", "10.00", "", "22", ""}});
  for (bool foreign : {true, false}) {
    SCOPED_TRACE(foreign ? "another user's link" : "our own link");
    TempDir dir;
    const std::string theirs = elsewhere.file("ceny.dbf");
    writeFile(theirs, table);
    plant(theirs, dir.file("AS.DBF"), foreign);

    RunResult run = runPrzelicz(dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    if (foreign) {
      EXPECT_EQ(run.err, "NIE ktos pracuje\n");
      EXPECT_EQ(readFile(theirs), table);
    } else {
      EXPECT_EQ(run.err, "");
      EXPECT_NE(readFile(theirs), table);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("error.log")));
  }
}

}  // namespace
}  // namespace przelicz::e2e
