// The run at the limits of a POSIX system: an address-space limit too small for the table,
// and a folder that may be searched but not listed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "e2e_support.h"

namespace przelicz::e2e {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

void putU16(std::string& b, size_t at, unsigned v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}

// A table without records whose record is `fields` C fields of 65535 bytes each: opening it
// asks for two record-sized blocks of memory.
std::string tableOfHugeRecords(int fields) {
  const size_t headerLength = 32 + 32 * static_cast<size_t>(fields) + 1;
  std::string b(headerLength, '\0');
  b[0] = 0x03;
  b[1] = 126;
  b[2] = 1;
  b[3] = 2;
  putU16(b, 8, static_cast<unsigned>(headerLength));
  putU16(b, 10, 0xFFFF);
  for (int i = 0; i < fields; ++i) {
    char* d = b.data() + 32 + 32 * i;
    std::snprintf(d, 11, "F%d", i);
    d[11] = 'C';
    d[16] = char(0xFF);  // length 255 + 256 x 255: the high byte in the decimals byte
    d[17] = char(0xFF);
  }
  b[headerLength - 1] = 0x0D;
  return b + "\x1A";
}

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
