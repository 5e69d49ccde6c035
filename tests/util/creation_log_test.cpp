// The definition text's parsing and the creation log with its predecessor, over the memory
// file system.
#include "util/creation_log.h"

#include <gtest/gtest.h>

#include "core/call_frames.h"
#include "core/process.h"
#include "platform/memory/memory_platform.h"
#include "util/table_definition.h"

namespace przelicz {
namespace {

std::string show(const Value& fields) {
  std::string out;
  for (const Value& f : fields.asArray()) {
    const ValueArray& a = f.asArray();
    out += "[" + a[0].asText() + "|" + a[1].asText() + "|" + std::to_string(a[2].asInt64()) + "|" +
           std::to_string(a[3].asInt64()) + "]";
  }
  return out;
}

TEST(TableDefinition, NameAndFieldsAsTheyStandBetweenCommas) {
  MemoryPlatform mem;
  Process proc{mem.platform};
  struct Case {
    const char *text, *name, *fields;
  } cases[] = {
      {"TOWARY,NAZWA,C,10,0,CENA,N,8,2", "TOWARY", "[NAZWA|C|10|0][CENA|N|8|2]"},
      {"TOWARY,NAZWA,C,10,0,", "TOWARY", "[NAZWA|C|10|0]"},
      // Without a comma the whole text is also the field part: one empty field, which table
      // creation then rejects.
      {"C:\\DANE\\DOWOD01", "C:\\DANE\\DOWOD01", "[||0|0]"},
      {"T, A ,C,5,0", "T", "[ A |C|5|0]"},
      // Missing commas: the item is empty and the text stays for the next one.
      {"T,A,C,5", "T", "[A|C|0|5]"},
      {"T,A", "T", "[||0|0]"},
      {"T,A,C,7,1,B", "T", "[A|C|7|1][||0|0]"},
  };
  for (auto& c : cases) {
    TableDefinition d = parseTableDefinition(proc, c.text);
    EXPECT_EQ(d.tableName, c.name) << c.text;
    EXPECT_EQ(show(d.fields), c.fields) << c.text;
  }
}

TEST(CreationLog, DocumentTablesByName) {
  EXPECT_TRUE(isDocumentTable("C:\\DANE\\DOWOD01"));
  EXPECT_TRUE(isDocumentTable("dane\\dOwOd7"));
  EXPECT_FALSE(isDocumentTable("ROB\\DOWOD1"));
  EXPECT_FALSE(isDocumentTable("x\\rob\\dowod1"));
  EXPECT_FALSE(isDocumentTable("DOWOD1"));
  EXPECT_FALSE(isDocumentTable("DANE/DOWOD1"));
}

TEST(CreationLog, EntryNamesTheCallersWithTheirLines) {
  MemoryPlatform mem;
  Process proc{mem.platform};
  mem.system.now = {2026, 3, 4, 9, 5, 7};
  proc.settings.dateFormat = "dd.mm.yyyy";
  EXPECT_EQ(creationLogEntry(proc, "a\\DOWOD1", 1),
            "04.03.2026,09:05:07, plik: a\\DOWOD1, (0), (0)");
  RoutineFrame outer(proc, "MAIN");
  RoutineFrame inner(proc, "ZAPISZ");  // MAIN's call in progress
  const int outerLine = __LINE__ - 1;
  RoutineFrame self(proc, "TWORZ");  // ZAPISZ's call in progress
  const int innerLine = __LINE__ - 1;
  EXPECT_EQ(creationLogEntry(proc, "a\\DOWOD1", 1),
            "04.03.2026,09:05:07, plik: a\\DOWOD1, ZAPISZ(" + std::to_string(innerLine) +
                "), MAIN(" + std::to_string(outerLine) + ")");
}

TEST(CreationLog, NewestFirstThenAnEmptyLineThenUpToTenOlder) {
  MemoryPlatform mem;
  Process proc{mem.platform};
  writeCreationLog(proc, "e1");
  EXPECT_EQ(*mem.files.readFile("DOWOD.LOG"), "e1\r\n\r\n");
  EXPECT_FALSE(mem.files.exists("dowod_.txt"));
  writeCreationLog(proc, "e2");
  writeCreationLog(proc, "e3");
  EXPECT_EQ(*mem.files.readFile("DOWOD.LOG"), "e3\r\n\r\ne2\r\ne1\r\n");
  EXPECT_EQ(*mem.files.readFile("dowod_.txt"), "e2\r\n\r\ne1\r\n");
  for (int i = 4; i <= 15; ++i) writeCreationLog(proc, "e" + std::to_string(i));
  EXPECT_EQ(*mem.files.readFile("DOWOD.LOG"),
            "e15\r\n\r\ne14\r\ne13\r\ne12\r\ne11\r\ne10\r\ne9\r\ne8\r\ne7\r\ne6\r\ne5\r\n");
}

// The predecessor held open by another program: it can be neither erased nor replaced, so
// the log keeps its own history instead of being emptied.
TEST(CreationLog, HistoryKeptWhenTheLogCannotBeMovedAside) {
  MemoryPlatform mem;
  Process proc{mem.platform};
  writeCreationLog(proc, "e1");
  writeCreationLog(proc, "e2");
  mem.files.writeFile("dowod_.txt", "old\r\n");
  OpenResult held = mem.files.open("dowod_.txt", FileAccess::ReadWrite, FileShare::Shared);
  ASSERT_EQ(held.error, kOsOk);
  writeCreationLog(proc, "e3");
  EXPECT_EQ(*mem.files.readFile("DOWOD.LOG"), "e3\r\n\r\ne2\r\ne1\r\n");
  EXPECT_EQ(*mem.files.readFile("dowod_.txt"), "old\r\n");
  held.file.reset();
  writeCreationLog(proc, "e4");
  EXPECT_EQ(*mem.files.readFile("DOWOD.LOG"), "e4\r\n\r\ne3\r\ne2\r\ne1\r\n");
}

}  // namespace
}  // namespace przelicz
