// The run at the limits of a POSIX system: an address-space limit too small for the table,
// and a folder that may be searched but not listed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "e2e_support.h"

namespace przelicz::e2e {
namespace {

TEST(RunLimitsE2eTest, MemoryTooSmallForTheTableIsInternalFailure9006) {
  if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer's shadow memory needs the address space";
  TempDir dir;
  const std::string before = tableOfHugeRecords(2000);
  writeFile(dir.file("AS.DBF"), before);
  testing::ChildProcess run(
      {.argv = {"/bin/sh", "-c", "ulimit -v 100000; exec \"$0\"", PRZELICZ_BINARY},
       .dir = dir.path()});
  std::string out, err;
  run.collectOutput(60000, out, err);
  EXPECT_EQ(run.wait(), 1) << err;
  EXPECT_NE(err.find("\nUnrecoverable error 9006: "), std::string::npos) << err;
  EXPECT_NE(err.find("Called from MAIN("), std::string::npos) << err;
  EXPECT_EQ(err.find("terminate"), std::string::npos) << err;
  EXPECT_EQ(readFile(dir.file("AS.DBF")), before);
}

// Root may list every folder; the run goes as another user for this.
TEST(RunLimitsE2eTest, TableInAFolderThatCannotBeListedIsFoundAndRecalculated) {
  if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) {
    GTEST_SKIP() << "needs root and setpriv to run as a user that the folder keeps out";
  }
  std::vector<PriceRecord> records = {{false, "Kawa", "12.35", "", "22", ""}};
  for (const char* name : {"AS.DBF", "as.dbf"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    const std::string tables = dir.file("tables");
    ASSERT_EQ(mkdir(tables.c_str(), 0700), 0);
    writeFile(tables + "/" + name, priceTableBytes(records));
    const uid_t nobody = 65534;
    ASSERT_EQ(chown(dir.path().c_str(), nobody, nobody), 0);
    ASSERT_EQ(chown(tables.c_str(), nobody, nobody), 0);
    ASSERT_EQ(chown((tables + "/" + name).c_str(), nobody, nobody), 0);
    ASSERT_EQ(chmod(tables.c_str(), 0300), 0);  // -wx: search and create, no listing

    testing::ChildProcess run({.argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                        "--clear-groups", PRZELICZ_BINARY},
                               .dir = tables});
    std::string out, err;
    run.collectOutput(60000, out, err);
    EXPECT_EQ(run.wait(), 0) << err;
    EXPECT_EQ(err, "");
    chmod(tables.c_str(), 0700);
    std::vector<StoredRecord> stored = readPriceTable(readFile(tables + "/" + name));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].fields[2], expectedCenam("12.35"));
    EXPECT_FALSE(std::filesystem::exists(tables + "/error.log"));
  }
}

}  // namespace
}  // namespace przelicz::e2e
