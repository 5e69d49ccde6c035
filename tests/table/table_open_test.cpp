// Opening tables: what the header and descriptors may hold, what an open refuses and the
// error record of each refusal, and that a failed open leaves nothing behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "table/commands.h"
#include "table/field_access.h"
#include "table/lock_commands.h"
#include "table/traversal.h"
#include "table/work_area.h"
#include "tests/table/dbf_bytes.h"
#include "tests/table/table_context_fixture.h"
#include "tests/table/table_fixture.h"

namespace przelicz::testing {
namespace {

// Builds table images with DbfBytes, often with one header value or length bent, and opens them on
// in-memory files. TableOpenTest goes through the commands and looks at error records, retries,
// NETERR and what a refused open leaves behind. TableFormatTest opens a work area directly and
// looks at the description, record count and record length drawn from the header and file size.
// Several tests also compare the file's bytes after closing, since merely reading a table must not
// change it, even when its header is stale.
class TableOpenTest : public TableFixture {
 protected:
  // The result is whether the current area holds a table afterwards, so a refusal shows as false
  // once the handler has answered.
  bool openAs(bool shared = false) {
    DBUSEAREA(proc, false, "", "as", "", shared, false);
    return USED(proc);
  }
};

// What the header and descriptors say, read by a work area alone over a table context.
class TableFormatTest : public TableContextFixture {};

// A record takes 12 bytes: the deletion mark, 5 for NAME and 6 for PRICE. The size calculations of
// several tests rest on this.
DbfBytes table() {
  DbfBytes t;
  t.fields = {{"NAME", 'C', 5}, {"PRICE", 'N', 6, 2}};
  t.add({"abc", "  1.50"}).add({"def", "  2.25"});
  return t;
}

// A damaged image and the error record its opening must raise. The filename is that of the file at
// fault, which is as.dbt when the memo file is what cannot be opened.
struct RefusedCase {
  const char* what;
  std::string dbf;
  std::string dbt;  // empty: no memo file
  int genCode, subCode, osCode;
  const char* filename;
  std::string description;
};

// The image is taken by value, so the caller's good copy stays intact for the next case; the
// position must lie inside it.
std::string withByte(std::string bytes, size_t at, char value) {
  bytes[at] = value;
  return bytes;
}

TEST_F(TableOpenTest, RefusedOpensRaiseTheirRecordAndLeaveNothingBehind) {
  std::string good = table().bytes();
  DbfBytes noField = table();
  // Byte 32 starts the first field descriptor. The value 0x0D there ends the field list before it
  // has a single field.
  std::string noFieldBytes = withByte(good, 32, '\x0D');
  DbfBytes badType = table();
  badType.fields[1].type = 'G';
  DbfBytes blankName = table();
  blankName.fields[0].name = "   ";
  DbfBytes memoVersion = table();
  memoVersion.version = 0x83;

  // The cut at 70 bytes leaves the 32-byte header, the first 32-byte descriptor and only 6 bytes
  // of the second.
  std::vector<RefusedCase> cases = {
      {"header shorter than 32 bytes", good.substr(0, 20), "", 32, 1012, 0, "as.dbf",
       "Corruption detected"},
      {"version 0x04", withByte(good, 0, 0x04), "", 32, 1012, 0, "as.dbf", "Corruption detected"},
      {"version 0x8B", withByte(good, 0, '\x8B'), "", 32, 1012, 0, "as.dbf", "Corruption detected"},
      {"descriptor area short", good.substr(0, 70), "", 32, 1012, 0, "as.dbf",
       "Corruption detected"},
      {"no field", noFieldBytes, "", 32, 1012, 0, "as.dbf", "Corruption detected"},
      {"type letter G", badType.bytes(), "", 32, 1012, 0, "as.dbf", "Corruption detected"},
      {"blank field name", blankName.bytes(), "", 32, 1012, 0, "as.dbf", "Corruption detected"},
      {"version 0x83 without its .dbt", memoVersion.bytes(), "", 21, 1001, 0, "as.dbt",
       "Open error"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingHandler recorder;
    recorder.otherwise = Answer::Default;
    // Each case gets its own files, process and recorder, so no alias, flag or error carries over.
    // The platform and recorder are declared before the process and therefore outlive it.
    MemoryPlatform fresh;
    Process p{fresh.platform};
    recorder.install(p);
    const std::vector<ErrorRecord>& seen = recorder.errors;
    fresh.files.writeFile("as.dbf", c.dbf);
    DBUSEAREA(p, false, "", "as", "", false, false);

    ASSERT_EQ(seen.size(), 1u);
    const ErrorRecord& e = seen[0];
    EXPECT_EQ(e.genCode, c.genCode);
    EXPECT_EQ(e.subCode, c.subCode);
    EXPECT_EQ(e.subsystem, "DBFNTX");
    EXPECT_EQ(e.description, c.description);
    EXPECT_EQ(e.filename, c.filename);
    EXPECT_EQ(e.osCode, c.osCode);
    EXPECT_EQ(e.severity, 2);
    EXPECT_EQ(e.operation, "");
    EXPECT_TRUE(e.canRetry);
    EXPECT_TRUE(e.canDefault);
    EXPECT_TRUE(NETERR(p));
    EXPECT_FALSE(USED(p));
    EXPECT_EQ(SELECT(p), 1);
    EXPECT_EQ(fresh.files.readFile("as.dbf").value(), c.dbf) << "file changed";
    // The alias is free again and the file is closed: a second open is refused the same way
    // (not with "Alias already in use" or a sharing violation).
    fresh.files.writeFile("as.dbf", good);
    // The good bytes are in place now, so this open must succeed, with the same alias and in the
    // same area that the refused one asked for.
    DBUSEAREA(p, false, "", "as", "", false, false);
    EXPECT_TRUE(USED(p));
  }
}

TEST_F(TableOpenTest, AMissingFileAndATableInUseRaiseOpenErrorsWithTheirSystemCodes) {
  DBUSEAREA(proc, false, "", "as", "", false, false);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].genCode, 21);
  EXPECT_EQ(errors[0].subCode, 1001);
  // System code 2 means that the file was not found; the refusal of a table in use further down
  // carries 32.
  EXPECT_EQ(errors[0].osCode, 2);
  EXPECT_EQ(errors[0].filename, "as.dbf");
  EXPECT_TRUE(errors[0].canRetry && errors[0].canDefault);
  EXPECT_TRUE(NETERR(proc));

  mem.files.writeFile("as.dbf", table().bytes());
  // The holder itself allows sharing, but an exclusive open tolerates no other handle. It stays
  // open to the end of the test, so the shared open below succeeds beside it.
  auto holder = mem.files.open("AS.DBF", FileAccess::ReadWrite, FileShare::Shared);
  errors.clear();
  EXPECT_FALSE(openAs());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].osCode, 32);
  EXPECT_TRUE(NETERR(proc));

  // A shared open is refused only by an exclusive holder.
  errors.clear();
  EXPECT_TRUE(openAs(true));
  EXPECT_TRUE(errors.empty());
  // The two refusals had set the flag; a successful open clears it.
  EXPECT_FALSE(NETERR(proc));
}

TEST_F(TableOpenTest, AccessDeniedIsReportedAsASharingViolation) {
  mem.files.writeFile("as.dbf", table().bytes());
  // The first file open fails with "access denied", yet the record must carry 32, so a caller that
  // tests for a table in use catches both.
  mem.files.failNth(FileOp::Open, 1, kOsAccessDenied);
  EXPECT_FALSE(openAs());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].osCode, 32);
}

TEST_F(TableOpenTest, RetryAnswersTryTheStepAgain) {
  // The open error: retried until the file appears.
  handler.script = [&](const ErrorRecord&) {
    // The error is recorded before the script runs. At the first one the size is 1 and nothing is
    // written, so the retry fails again; at the second the file appears and the next retry
    // succeeds.
    if (errors.size() == 2) mem.files.writeFile("as.dbf", table().bytes());
    return Answer::Retry;
  };
  EXPECT_TRUE(openAs());
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[1].tries, 1);  // the same record again, one retry later
  DBCLOSEAREA(proc);

  // A corrupt header: read again from the start after a retry.
  std::string bytes = table().bytes();
  mem.files.writeFile("as.dbf", withByte(bytes, 0, 0x04));
  errors.clear();
  // The script repairs the file before it answers, so the retry succeeds only if the header is
  // read afresh instead of being judged from the bytes already in memory.
  handler.script = [&](const ErrorRecord& e) {
    mem.files.writeFile("as.dbf", bytes);
    EXPECT_EQ(e.genCode, 32);
    return Answer::Retry;
  };
  EXPECT_TRUE(openAs());
  EXPECT_EQ(errors.size(), 1u);
  DBCLOSEAREA(proc);

  // An unknown type letter fails the open whatever the answer.
  DbfBytes bad = table();
  bad.fields[0].type = 'G';
  mem.files.writeFile("as.dbf", bad.bytes());
  errors.clear();
  // The script is still the one above: it puts the good bytes back and answers Retry. The open
  // fails all the same after one error, so the file is not read again for this fault.
  EXPECT_FALSE(openAs());
  EXPECT_EQ(errors.size(), 1u);
}

TEST_F(TableFormatTest, AcceptedVersionsAndTheirMemoFiles) {
  // Versions 0x83 and 0xF5 imply a memo file by themselves; for 0x30 the value 2 in header byte 28
  // decides.
  struct Case {
    uint8_t version;
    uint8_t flags28;
    bool memo;
  } cases[] = {
      {0x03, 0, false}, {0x30, 0, false}, {0x30, 2, true}, {0x83, 0, true}, {0xF5, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.version});
    DbfBytes t = table();
    t.version = c.version;
    t.flags28 = c.flags28;
    files.writeFile("as.dbf", t.bytes());
    if (c.memo) files.writeFile("as.dbt", memoBytes(1, {}));
    std::unique_ptr<WorkArea> area = opened("as.dbf", "AS");
    EXPECT_EQ(area->table().memo, c.memo);
    EXPECT_EQ(field(*area, "NAME").asText(), "abc  ");
    area->closeTable();
    // Removed after the close, so that the next case does not start with this one's memo file.
    files.erase("as.dbt");
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(TableFormatTest, Version30FieldListEndsAtATypeByteOfZero) {
  DbfBytes t = table();
  t.version = 0x30;
  // The descriptor with type 0 ends the list but its 4 bytes still count in the records: 1 + 5 + 6
  // + 4 = 16.
  t.fields.push_back({"GONE", '\0', 4});
  files.writeFile("as.dbf", t.bytes());
  std::unique_ptr<WorkArea> area = opened("as.dbf", "AS");
  const TableDescription& d = area->table();
  ASSERT_EQ(d.fields.size(), 2u);
  // Every record still holds the bytes of the unnamed descriptor: the records lie 16 bytes
  // apart, as the header says.
  EXPECT_EQ(d.recordLength, 16u);
  // Record 2 shows the step: at the 12 bytes of the two listed fields it would be looked for 4
  // bytes too early.
  area->moveToRecord(2);
  EXPECT_EQ(field(*area, "NAME").asText(), "def  ");
}

TEST_F(TableFormatTest, TheRecordCountComesFromTheFileSize) {
  auto twelve = [] {
    DbfBytes t = table();
    t.records.clear();
    for (int i = 1; i <= 12; ++i) t.add({"r" + std::to_string(i), "  1.00"});
    return t;
  };
  struct Case {
    const char* what;
    std::string bytes;
    uint32_t count;
  };
  DbfBytes more = twelve();
  more.storedCount = 10;
  size_t header = more.headerLength(), length = more.recordLength();
  std::string cut = twelve().bytes();
  // Nine whole records and 5 bytes remain. Dividing the bytes after the header by 12 gives 9, and
  // the rest is dropped.
  cut.resize(header + 9 * length + 5);  // inside record 10
  DbfBytes noMark = twelve();
  noMark.endMark = false;
  noMark.trailing = "xyz";  // part of a record: does not count
  std::string headerOnly = twelve().bytes().substr(0, header);
  std::vector<Case> cases = {{"12 whole records, header says 10", more.bytes(), 12},
                             {"file cut inside record 10", cut, 9},
                             {"partial record after the last one", noMark.bytes(), 12},
                             {"no records", headerOnly, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    files.writeFile("as.dbf", c.bytes);
    std::unique_ptr<WorkArea> area = opened("as.dbf", "AS");
    EXPECT_EQ(area->recordCount(), c.count);
    area->closeTable();
    // Closing an unchanged table writes nothing, so even the header that says 10 keeps its wrong
    // count.
    EXPECT_EQ(file("as.dbf"), c.bytes);
  }
}

TEST_F(TableFormatTest, TheStoredRecordLengthIsUsedOnlyWhereTheFileIsLaidOutByIt) {
  // Records of 12 bytes; the word says 14 where another program put two bytes after them.
  auto laidOut = [](const std::string& padding, uint16_t word) {
    DbfBytes t = table();
    t.add({"ghi", "  3.75"}, '*');
    t.recordPadding = padding;
    t.storedLength = word;
    return t;
  };
  // Three records of 14 bytes fill 42 bytes, just what the header's count and word promise. At the
  // computed 12 they would end at 36, so here the word is believed.
  DbfBytes padded = laidOut("XY", 14);
  DbfBytes noMark = padded;
  noMark.endMark = false;
  DbfBytes staleCount = padded;
  // Two records of 14 bytes make 28, but 42 are there. The word is dropped, and the 43 bytes with
  // the end mark hold 3 whole records of 12.
  staleCount.storedCount = 2;
  // With no records every length fits, so the computed 12 is kept.
  DbfBytes empty = laidOut("", 14);
  empty.records.clear();
  struct Case {
    const char* what;
    std::string bytes;
    uint32_t length, count;
  };
  std::vector<Case> cases = {
      {"padded records and the end mark", padded.bytes(), 14, 3},
      {"padded records without the end mark", noMark.bytes(), 14, 3},
      {"a word that fills nothing", laidOut("", 40).bytes(), 12, 3},
      {"records at the computed length", laidOut("", 14).bytes(), 12, 3},
      {"a word shorter than the fields", laidOut("", 10).bytes(), 12, 3},
      {"the header's count does not fit the file", staleCount.bytes(), 12, 3},
      {"no records: both fit", empty.bytes(), 12, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    files.writeFile("as.dbf", c.bytes);
    std::unique_ptr<WorkArea> held = opened("as.dbf", "AS");
    WorkArea& area = *held;
    EXPECT_EQ(area.table().recordLength, c.length);
    EXPECT_EQ(area.recordCount(), c.count);
    // Fields are read for the padded files at 14 and for the unpadded one whose word says 14. The
    // case with the stale count steps by 12 over records that lie 14 apart, so its values are not
    // looked at.
    if (c.length == 14 || c.bytes == laidOut("", 14).bytes()) {
      area.moveToRecord(2);
      EXPECT_EQ(field(area, "NAME").asText(), "def  ");
      EXPECT_DOUBLE_EQ(field(area, "PRICE").asDouble(), 2.25);
      EXPECT_FALSE(area.isDeleted());
      area.moveToRecord(3);
      EXPECT_EQ(field(area, "NAME").asText(), "ghi  ");
      EXPECT_TRUE(area.isDeleted());
    }
    area.closeTable();
    EXPECT_EQ(file("as.dbf"), c.bytes);
  }
}

TEST_F(TableOpenTest, RecordsLaidOutByTheStoredWordKeepTheirOwnBytes) {
  DbfBytes t = table();
  t.recordPadding = "XY";
  t.storedLength = 14;
  // The expected image is the original with each price replaced and one record added; padding the
  // pass has no business with must still read "XY".
  DbfBytes expected = t;
  for (auto& record : expected.records) record.second[1] = "  9.50";
  expected.add({"new", ""});
  // The appended record is blank past its fields; the header is rewritten for it.
  std::string records = expected.bytes().substr(t.headerLength(), 3 * 14);
  // The builder pads the third record with "XY" too, so its last two bytes, 40 and 41 of the 42,
  // are set to blanks.
  records.replace(3 * 14 - 2, 2, "  ");
  for (OpenMode m : {OpenMode::Exclusive, OpenMode::Shared}) {
    SCOPED_TRACE(m == OpenMode::Shared ? "shared" : "exclusive");
    mode = m;
    mem.files.writeFile("as.dbf", t.bytes());
    open();
    DBEVAL(proc, [this] { FIELDPUT(proc, "PRICE", Value::floating(9.5, 2)); });
    DBAPPEND(proc);
    FIELDPUT(proc, "NAME", Value::text("new"));
    DBCLOSEAREA(proc);
    std::string now = file("as.dbf");
    // The comparison starts at byte 4 because bytes 1 to 3 hold the update date, which the header
    // rewrite sets anew.
    EXPECT_EQ(now.substr(4, t.headerLength() - 4),
              expected.bytes().substr(4, t.headerLength() - 4));
    EXPECT_EQ(now.substr(t.headerLength(), 3 * 14), records);
    // An exclusive table gets its end-of-file mark back; a shared one is left without.
    EXPECT_EQ(now.substr(t.headerLength() + 3 * 14), m == OpenMode::Shared ? "" : "\x1A");
    EXPECT_TRUE(errors.empty());
  }
}

TEST_F(TableOpenTest, AStaleCountThatFitsTheStoredWordDoesNotMoveTheRecords) {
  // 65 price records of 63 bytes; the header says 63 records of 65 bytes, which fill the
  // file just as well. The records of the right header are the reference.
  DbfBytes right;
  right.fields = priceFields();
  // Holds the arithmetic below together: 65 * 63 and 63 * 65 are both 4095, so the file size alone
  // cannot tell the two layouts apart.
  ASSERT_EQ(right.recordLength(), 63);
  for (int n = 0; n < 65; ++n) {
    char price[16];
    // Ten characters fill the price field exactly, with the number set to the right as in a stored
    // numeric field.
    std::snprintf(price, sizeof price, "%10.2f", n + 0.25);
    right.add({"towar " + std::to_string(n), price, "      1.00", "22", "      2.00"},
              n % 7 == 3 ? '*' : ' ');
  }
  DbfBytes stale = right;
  // Count and word agree with the file size, but so does the computed length of 63. When both fit,
  // the computed one wins and the file holds 65 records.
  stale.storedCount = 63;
  stale.storedLength = 65;
  auto recalculated = [this](const std::string& bytes) {
    mem.files.writeFile("as.dbf", bytes);
    open();
    DBEVAL(proc, [this] {
      FIELDPUT(proc, "CENAM", Value::floating(12.5, 2));
      FIELDPUT(proc, "CENA2M", Value::floating(7.25, 2));
    });
    DBCLOSEAREA(proc);
    return file("as.dbf");
  };
  const size_t header = right.headerLength();
  for (OpenMode m : {OpenMode::Exclusive, OpenMode::Shared}) {
    SCOPED_TRACE(m == OpenMode::Shared ? "shared" : "exclusive");
    mode = m;
    const std::string expected = recalculated(right.bytes());
    const std::string before = stale.bytes();
    const std::string after = recalculated(before);
    ASSERT_EQ(after.size(), before.size());
    // The headers differ in count and length word, so only the record bytes are compared with the
    // reference.
    EXPECT_EQ(after.substr(header), expected.substr(header));
    // Beside the two price fields of each record nothing changed.
    std::string unchanged = after;
    for (size_t n = 0; n < 65; ++n) {
      const size_t at = header + n * 63;
      // Puts the old bytes of both price fields back. CENAM lies at 41 to 50 and CENA2M at 53 to
      // 62 of each record, so any other changed byte, the header's included, shows in the
      // comparison after the loop.
      unchanged.replace(at + 41, 10, before, at + 41, 10);  // CENAM
      unchanged.replace(at + 53, 10, before, at + 53, 10);  // CENA2M
      EXPECT_EQ(after.substr(at + 41, 10), "     12.50") << n;
    }
    EXPECT_EQ(unchanged, before);
    EXPECT_TRUE(errors.empty());
  }
}

TEST_F(TableFormatTest, TheDescriptionHoldsWhatTheHeaderSays) {
  DbfBytes t;
  // The lengths given for I, 2 and 8 are deliberately off: their types fix them at 4, 2 and 8
  // bytes. The lower-case names must come back in capitals.
  t.fields = {{"name", 'C', 300}, {"Qty", 'N', 5}, {"D", 'D', 8}, {"OK", 'L', 1},
              {"NOTE", 'M', 10},  {"I", 'I', 6},   {"S", '2', 9}, {"X", '8', 3, 4}};
  t.version = 0x83;
  t.flags28 = 1;
  t.codePage = 0x64;
  files.writeFile("as.dbf", t.bytes());
  files.writeFile("as.dbt", memoBytes(1, {}));
  std::unique_ptr<WorkArea> area = opened("as.dbf", "AS");
  const TableDescription& d = area->table();
  EXPECT_EQ(d.version, 0x83);
  EXPECT_TRUE(d.productionIndex);
  EXPECT_EQ(d.codePage, 0x64);
  // The header counts years from 1900, so 124 stands for 2024.
  EXPECT_EQ(d.updateYear, 124);
  EXPECT_EQ(d.headerLength, 32 + 32 * 8 + 2);
  struct Expected {
    const char* name;
    // Each offset is the one before plus that field's length, starting at 1 behind the deletion
    // mark. The last field starts at 331 and takes 8 bytes, which gives the record length of 339.
    FieldKind kind;
    uint32_t length, decimals, offset;
  } expected[] = {{"NAME", FieldKind::Character, 300, 0, 1}, {"QTY", FieldKind::Numeric, 5, 0, 301},
                  {"D", FieldKind::Date, 8, 0, 306},         {"OK", FieldKind::Logical, 1, 0, 314},
                  {"NOTE", FieldKind::Memo, 10, 0, 315},     {"I", FieldKind::Integer, 4, 0, 325},
                  {"S", FieldKind::Integer, 2, 0, 329},      {"X", FieldKind::Double, 8, 4, 331}};
  ASSERT_EQ(d.fields.size(), 8u);
  for (size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(d.fields[i].name, expected[i].name);
    EXPECT_EQ(d.fields[i].kind, expected[i].kind);
    EXPECT_EQ(d.fields[i].length, expected[i].length);
    EXPECT_EQ(d.fields[i].decimals, expected[i].decimals);
    EXPECT_EQ(d.fields[i].offset, expected[i].offset);
  }
  EXPECT_EQ(d.recordLength, 339u);
}

TEST_F(TableOpenTest, TheDbfDriverCannotOpenATableWithMemo) {
  DbfBytes t = table();
  t.version = 0x83;
  mem.files.writeFile("as.dbf", t.bytes());
  mem.files.writeFile("as.dbt", memoBytes(1, {}));
  // The memo file is present, so the refusal comes from the driver name alone. It is still
  // reported as an open error on as.dbt, with DBF as the subsystem, and the same files open under
  // DBFDBT below.
  DBUSEAREA(proc, false, "dbf", "as", "", false, false);
  EXPECT_FALSE(USED(proc));
  ASSERT_EQ(codes(), std::vector<std::string>{"21/1001"});
  EXPECT_EQ(errors[0].subsystem, "DBF");
  EXPECT_EQ(errors[0].filename, "as.dbt");
  DBUSEAREA(proc, false, "DBFDBT", "as", "", false, false);
  EXPECT_TRUE(USED(proc));
}

}  // namespace
}  // namespace przelicz::testing
