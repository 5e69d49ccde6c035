// The header part of an open table on memory files: what reading it concludes, the count
// from the file size, and the bytes a rewrite puts in the file.
#include "table/table_header.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/memory/memory_files.h"
#include "tests/table/dbf_bytes.h"

namespace przelicz::testing {
namespace {

class TableHeaderTest : public ::testing::Test {
 protected:
  // Every call overwrites the same t.dbf. Earlier handles are gone by then, because the loops use
  // a temporary that dies at the end of its statement.
  std::unique_ptr<File> openFile(const std::string& bytes) {
    fs.writeFile("t.dbf", bytes);
    return fs.open("t.dbf", FileAccess::ReadWrite, FileShare::Exclusive).file;
  }
  std::string bytes() { return fs.readFile("t.dbf").value_or(""); }

  MemoryFileSystem fs;
};

DbfBytes twoFields() {
  DbfBytes t;
  t.fields = {{"NAME", 'C', 4}, {"QTY", 'N', 3}};
  return t;
}

TEST_F(TableHeaderTest, ReadTellsATableFromOneThatMayPassOnRetryAndOneThatCannot) {
  const std::string good = twoFields().add({"ab", "1"}).bytes();
  std::string badVersion = good;
  badVersion[0] = 0x02;
  DbfBytes badType = twoFields();
  badType.fields[1].type = '?';
  // The cuts fall at different depths: 20 bytes end inside the 32-byte header, 40 bytes leave it
  // whole but end 8 bytes into the first descriptor. Both give Unreadable, the answer that may
  // pass on retry; an unknown field type in a complete header gives Corrupt.
  struct Case {
    const char* what;
    std::string bytes;
    TableHeader::Read expected;
  } cases[] = {
      {"a table", good, TableHeader::Read::Ok},
      {"shorter than a header", good.substr(0, 20), TableHeader::Read::Unreadable},
      {"not a table's version", badVersion, TableHeader::Read::Unreadable},
      {"descriptors cut short", good.substr(0, 40), TableHeader::Read::Unreadable},
      {"a field type unknown", badType.bytes(), TableHeader::Read::Corrupt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TableDescription table;
    EXPECT_EQ(TableHeader::read(*openFile(c.bytes), table), c.expected);
    if (c.expected == TableHeader::Read::Ok) {
      EXPECT_EQ(table.fields.size(), 2u);
      // One byte for the deletion flag, 4 for NAME and 3 for QTY.
      EXPECT_EQ(table.recordLength, 8u);
      EXPECT_EQ(table.headerLength, twoFields().headerLength());
    }
  }
}

TEST_F(TableHeaderTest, CountsWholeRecordsFromTheFileSize) {
  DbfBytes t = twoFields();
  for (int i = 0; i < 3; ++i) t.add({"x", "1"});
  // Without the end mark the file is exactly the header plus 3 * 8 bytes, so the "abc" of the
  // second case begins a fourth record: 27 / 8 still counts 3.
  t.endMark = false;
  const std::string full = t.bytes();
  const size_t header = static_cast<size_t>(t.headerLength());
  struct Case {
    const char* what;
    std::string bytes;
    uint32_t expected;
  } cases[] = {
      {"three records", full, 3},
      {"and part of a fourth", full + "abc", 3},
      {"the header alone", full.substr(0, header), 0},
      {"shorter than its header", full.substr(0, header - 5), 0},
  };
  // The layout is read once from the full file and reused, so a case cut inside its header needs
  // no readable header of its own.
  TableDescription table;
  ASSERT_EQ(TableHeader::read(*openFile(full), table), TableHeader::Read::Ok);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TableHeader h;
    // 77 matches no case, so a recount that left the old count in place would show, also where 0
    // is expected.
    h.setRecordCount(77);
    h.recount(openFile(c.bytes).get(), table);
    EXPECT_EQ(h.recordCount(), c.expected);
  }
  TableHeader noFile;
  noFile.setRecordCount(77);
  EXPECT_EQ(noFile.countFromSize(nullptr, table), 77u) << "no size: the count stays";
}

TEST_F(TableHeaderTest, ComposesVersionDateCountLengthsAndFlags) {
  // Every case has 4464 as the stored length word, yet a length of 8 is written as 8: the stored
  // word stands only when the length exceeds 16 bits. The year byte is the year less 1900, modulo
  // 256: 2026 gives 126, 1899 gives -1 and so 255. A memo turns 0x03 into 0x83 but leaves 0x30,
  // where memo and production index together give flags 3.
  struct Case {
    const char* what;
    uint8_t version;
    bool memo, productionIndex;
    uint32_t recordLength;
    LocalDate today;
    uint8_t expectVersion, expectYear, expectFlags;
    uint16_t expectLength;
  } cases[] = {
      {"plain", 0x03, false, false, 8, {2026, 12, 15}, 0x03, 126, 0, 8},
      {"memo on a plain version", 0x03, true, false, 8, {2026, 1, 2}, 0x83, 126, 0, 8},
      {"memo on version 0x30", 0x30, true, true, 8, {2000, 2, 29}, 0x30, 100, 3, 8},
      {"a year before 1900 wraps", 0x03, false, false, 8, {1899, 12, 31}, 0x03, 255, 0, 8},
      {"a record over 65535 keeps the word read",
       0x03,
       false,
       false,
       70000,
       {2026, 6, 1},
       0x03,
       126,
       0,
       4464},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TableDescription table;
    table.version = c.version;
    table.memo = c.memo;
    table.productionIndex = c.productionIndex;
    table.codePage = 0x65;
    table.headerLength = 98;
    table.recordLength = c.recordLength;
    table.storedRecordLength = 4464;
    TableHeader h;
    // Four different bytes, so a swapped or lost one shows.
    h.setRecordCount(0x01020304);
    uint8_t header[kHeaderSize];
    // Filled with a value that no check expects, so the zeros looked for below must have been
    // written by compose().
    std::fill(header, header + kHeaderSize, uint8_t{0xEE});
    h.compose(table, c.today, header);
    EXPECT_EQ(header[0], c.expectVersion);
    EXPECT_EQ(header[1], c.expectYear);
    EXPECT_EQ(header[2], c.today.month);
    EXPECT_EQ(header[3], c.today.day);
    EXPECT_EQ(readU32(header + 4), 0x01020304u);
    EXPECT_EQ(readU16(header + 8), 98);
    EXPECT_EQ(readU16(header + 10), c.expectLength);
    EXPECT_EQ(header[28], c.expectFlags);
    EXPECT_EQ(header[29], 0x65);
    for (size_t i : {12u, 20u, 27u, 30u, 31u}) EXPECT_EQ(header[i], 0) << "byte " << i;
  }
}

TEST_F(TableHeaderTest, EndMarkCutsAfterTheLastRecordAndARewriteBringsTheHeaderUpToDate) {
  DbfBytes t = twoFields();
  for (int i = 0; i < 3; ++i) t.add({"x", std::to_string(i)});
  std::unique_ptr<File> file = openFile(t.bytes());
  TableDescription table;
  ASSERT_EQ(TableHeader::read(*file, table), TableHeader::Read::Ok);
  TableHeader h;
  // One less than the file holds: the end mark must go where the third record began and cut the
  // rest, leaving header + 2 * 8 + 1 bytes.
  h.setRecordCount(2);
  h.setOutOfDate(true);
  ASSERT_TRUE(h.writeEndMark(*file, table));
  ASSERT_TRUE(h.rewrite(*file, table, {2026, 12, 15}));
  EXPECT_FALSE(h.outOfDate());
  const std::string after = bytes();
  ASSERT_EQ(after.size(), size_t(t.headerLength()) + 2 * 8 + 1);
  EXPECT_EQ(static_cast<uint8_t>(after.back()), kEndOfFileMark);
  EXPECT_EQ(readU32(reinterpret_cast<const uint8_t*>(after.data()) + 4), 2u);

  // A header that cannot be written stays out of date, and the file as it was.
  h.setOutOfDate(true);
  // Count and day both differ from the header in the file, so a write that got through would
  // change the bytes compared below.
  h.setRecordCount(1);
  fs.failNth(FileOp::Write, 1, kOsWriteFault);
  EXPECT_FALSE(h.rewrite(*file, table, {2026, 12, 16}));
  EXPECT_TRUE(h.outOfDate());
  EXPECT_EQ(bytes(), after);
}

}  // namespace
}  // namespace przelicz::testing
