// Table creation from a definition text on the memory platform: the new table's fields, the
// temporary structure table's name and its removal, the caller's work area, the log of
// document tables, and the give-ups.
#include "util/table_creation.h"

#include <gtest/gtest.h>

#include "core/call_frames.h"
#include "core/error_record.h"
#include "core/process.h"
#include "platform/memory/memory_platform.h"
#include "runtime/default_error.h"
#include "screen/screen.h"
#include "table/commands.h"

namespace przelicz {
namespace {

Value txt(std::string_view s) { return Value::text(s); }

// The fields of a .dbf file as "NAME:T:len:dec" items, read from its header.
std::string fieldsOf(const std::string& dbf) {
  std::string out;
  for (size_t at = 32; at + 32 <= dbf.size() && dbf[at] != '\r'; at += 32) {
    const std::string name = dbf.substr(at, 11).c_str();
    out += (out.empty() ? "" : " ") + name + ":" + dbf[at + 11] + ":" +
           std::to_string(static_cast<uint8_t>(dbf[at + 16])) + ":" +
           std::to_string(static_cast<uint8_t>(dbf[at + 17]));
  }
  return out;
}

class TworzTest : public ::testing::Test {
 protected:
  MemoryPlatform mem;
  Process proc{mem.platform};

  void SetUp() override {
    // No console input: an unexpected error dialog goes on instead of waiting for a key.
    mem.console.inputAvailable = false;
    consoleSetup(proc);
    ERRORSYS(proc);
    proc.settings.dateFormat = "dd.mm.yyyy";
  }
  void TearDown() override { consoleRelease(proc); }

  bool tworz(std::vector<Value> args,
             std::source_location where = std::source_location::current()) {
    return TWORZ(proc, args, where).asLogical();
  }
};

TEST_F(TworzTest, CreatesTheListedFieldsAndRemovesTheStructureTable) {
  DBSELECTAREA(proc, Value::integer(3));
  EXPECT_TRUE(tworz({txt("TOWARY,NAZWA,C,10,0,CENA,N,8,2,"), Value(), Value::integer(7)}));
  EXPECT_EQ(fieldsOf(*mem.files.readFile("TOWARY.dbf")), "NAZWA:C:10:0 CENA:N:8:2");
  EXPECT_FALSE(mem.files.exists("strukt07.dbf"));
  EXPECT_FALSE(mem.files.exists("DOWOD.LOG"));
  EXPECT_EQ(SELECT(proc), 3);
  DBSELECTAREA(proc, Value::integer(88));
  EXPECT_FALSE(USED(proc));
}

TEST_F(TworzTest, ReplacesAnExistingTableAndUsesTheSecondsWithoutANumber) {
  mem.files.writeFile("TOWARY.dbf", "old");
  mem.system.now.second = 42;
  // A stale temporary file that can be erased is erased; no other name is used.
  mem.files.writeFile("strukt42.dbf", "stale");
  EXPECT_TRUE(tworz({txt("TOWARY,KOD,C,5,0"), Value()}));
  EXPECT_EQ(fieldsOf(*mem.files.readFile("TOWARY.dbf")), "KOD:C:5:0");
  EXPECT_FALSE(mem.files.exists("strukt42.dbf"));
  EXPECT_FALSE(mem.files.exists("strukt43.dbf"));
}

TEST_F(TworzTest, AHeldTemporaryFileMovesOnToTheNextNumber) {
  mem.files.writeFile("strukt99.dbf", "held");
  mem.files.writeFile("strukt00.dbf", "held");
  auto held1 = mem.files.open("strukt99.dbf", FileAccess::ReadOnly, FileShare::Shared);
  auto held2 = mem.files.open("strukt00.dbf", FileAccess::ReadOnly, FileShare::Shared);
  ASSERT_EQ(held1.error, 0);
  // After 99 comes 00, held too, then 01.
  EXPECT_TRUE(tworz({txt("T,A,C,1,0"), Value(), Value::integer(99)}));
  EXPECT_EQ(*mem.files.readFile("strukt99.dbf"), "held");
  EXPECT_EQ(*mem.files.readFile("strukt00.dbf"), "held");
  EXPECT_FALSE(mem.files.exists("strukt01.dbf"));
  EXPECT_TRUE(mem.files.exists("T.dbf"));
}

TEST_F(TworzTest, AllHundredTemporaryNamesHeldGivesUpWithTheMessage) {
  std::vector<OpenResult> held;
  for (int i = 0; i < 100; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "strukt%02d.dbf", i);
    mem.files.writeFile(name, "held");
    held.push_back(mem.files.open(name, FileAccess::ReadOnly, FileShare::Shared));
  }
  std::string shown;
  mem.clock.onSleep = [&](uint64_t) {
    if (shown.empty()) shown = mem.console.text(17, 31, 71);
  };
  DBSELECTAREA(proc, Value::integer(4));
  EXPECT_FALSE(tworz({txt("T,A,C,1,0"), Value(), Value::integer(50)}));
  EXPECT_NE(shown.find("Plik strukt.dbf niedostepny"), std::string::npos);
  EXPECT_FALSE(mem.files.exists("T.dbf"));
  EXPECT_EQ(SELECT(proc), 4);
}

// The structure table's exclusive open is refused at every attempt: the n-th open of the run
// is made to fail with a sharing violation, and each wait between attempts makes the next one
// fail too. n is the first open of NET_USE, found by trying.
TEST(TworzRefused, StructureTableThatStaysRefusedGivesUpWithTheMessage) {
  bool found = false;
  for (int n = 1; n <= 8 && !found; ++n) {
    MemoryPlatform mem;
    Process proc{mem.platform};
    mem.console.inputAvailable = false;
    consoleSetup(proc);
    ERRORSYS(proc);
    mem.files.writeFile("TOWARY.dbf", "old");
    mem.files.failNth(FileOp::Open, n, 32);
    int waits = 0;
    std::string shown;
    mem.clock.onSleep = [&](uint64_t) {
      std::string row = mem.console.text(17, 31, 71);
      if (row.find("niedostepny") != std::string::npos) shown = row;
      ++waits;
      mem.files.failNth(FileOp::Open, 1, 32);
    };
    DBSELECTAREA(proc, Value::integer(2));
    const Value args[] = {txt("TOWARY,A,C,1,0"), Value(), Value::integer(7)};
    // A failure that hits another open than NET_USE's ends the run as an unexpected error
    // (the quit request) or lets the creation through: not this n.
    bool created = true;
    try {
      created = TWORZ(proc, args).asLogical();
    } catch (const QuitSignal&) {
    }
    if (created) {
      consoleRelease(proc);
      continue;
    }
    found = true;
    EXPECT_NE(shown.find("Plik strukt.dbf niedostepny"), std::string::npos);
    EXPECT_TRUE(mem.files.exists("strukt07.dbf"));  // left behind
    EXPECT_FALSE(mem.files.exists("TOWARY.dbf"));   // erased before, stays erased
    EXPECT_EQ(SELECT(proc), 2);
    consoleRelease(proc);
  }
  EXPECT_TRUE(found);
}

TEST_F(TworzTest, DocumentTablesAreLoggedNewestFirstWithTheirCallers) {
  mem.files.makeDirectory("dane");
  mem.files.makeDirectory("ROB");
  RoutineFrame outer(proc, "MAIN");
  RoutineFrame inner(proc, "NOWY_DOK");  // MAIN's call in progress
  const std::string outerLine = std::to_string(__LINE__ - 1);
  const std::string stamp = "15.12.2026,10:30:00, plik: ";
  auto create = [&](const char* definition) {
    return tworz({txt(definition), Value(), Value::integer(7)});
  };
  const std::string innerLine = std::to_string(__LINE__ - 2);
  const std::string callers = ", NOWY_DOK(" + innerLine + "), MAIN(" + outerLine + ")";

  ASSERT_TRUE(create("dane\\Dowod1,A,C,1,0"));
  ASSERT_TRUE(create("ROB\\DOWOD2,A,C,1,0"));  // not logged
  ASSERT_TRUE(create("DOWOD3,A,C,1,0"));       // not logged
  ASSERT_TRUE(create("dane\\DOWOD4,A,C,1,0"));
  ASSERT_TRUE(create("dane\\dowod5,A,C,1,0"));
  const std::string e1 = stamp + "dane\\Dowod1" + callers, e4 = stamp + "dane\\DOWOD4" + callers,
                    e5 = stamp + "dane\\dowod5" + callers;
  EXPECT_EQ(*mem.files.readFile("DOWOD.LOG"), e5 + "\r\n\r\n" + e4 + "\r\n" + e1 + "\r\n");
  EXPECT_EQ(*mem.files.readFile("dowod_.txt"), e4 + "\r\n\r\n" + e1 + "\r\n");
  EXPECT_TRUE(mem.files.exists("dane\\dowod5.dbf"));
  EXPECT_TRUE(mem.files.exists("ROB\\DOWOD2.dbf"));
}

}  // namespace
}  // namespace przelicz
