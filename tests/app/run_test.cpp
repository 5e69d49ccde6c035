// The recalculation run on the memory platform: what the screen shows at its key moments,
// the waits on the fake clock, and the error dialog answered with scripted keys.
#include <gtest/gtest.h>

#include <limits>

#include "app/routines.h"
#include "core/process.h"
#include "e2e_support.h"
#include "platform/memory/memory_platform.h"
#include "runtime/default_error.h"
#include "runtime/startup.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/screen_state.h"
#include "support/process_fixture.h"
#include "table/commands.h"
#include "table/field_access.h"
#include "table/traversal.h"

namespace przelicz {
namespace {

using e2e::PriceRecord;

// Attribute bytes: background in the high nibble, foreground in the low one.
constexpr uint8_t kWhiteOnRed = 0x4F, kBrightRed = 0x0C, kWhiteOnBlue = 0x1F;

using testing::hex;
using testing::times;
using Row = testing::ScreenRow;

class RunTest : public testing::ProcessFixture {
 protected:
  void SetUp() override {
    consoleSetup(proc);
    ERRORSYS(proc);  // the run's own handler in place of the recording one
  }
  void TearDown() override { consoleRelease(proc); }

  uint64_t now() { return mem.clock.tickMs(); }

  void runMain() {
    try {
      MAIN(proc, Value());
    } catch (const QuitSignal&) {
    }
  }

  void writeTable(const std::vector<PriceRecord>& records) {
    mem.files.writeFile("AS.DBF", e2e::priceTableBytes(records));
  }
};

TEST_F(RunTest, MainShowsTheMissingTableMessageAndEndsOnAClearScreen) {
  mem.console.typeText("");  // nothing typed
  Row message;
  atSleep(1, [&] { message = row(17, 44, 58); });
  runMain();
  EXPECT_EQ(message.text, "NIE brak as.dbf");
  EXPECT_EQ(message.attrs, hex(kBrightRed, 15));
  for (int r = 0; r < 25; ++r) EXPECT_EQ(row(r).text, std::string(80, ' ')) << r;
  EXPECT_FALSE(mem.files.exists("AS.DBF"));
  EXPECT_FALSE(mem.console.cursorVisible);
  EXPECT_EQ(proc.exitCode, 0);
}

TEST_F(RunTest, MainRecalculatesAndLeavesNothingOnTheScreen) {
  writeTable(
      {{false, "Kawa", "12.35", "", "22", ""}, {true, "Stary", "1.00", "7.00", "8", "8.00"}});
  runMain();
  auto stored = e2e::readPriceTable(*mem.files.readFile("AS.DBF"));
  EXPECT_EQ(stored[0].fields[2], "     13.59");
  EXPECT_EQ(stored[0].fields[4], "     16.58");
  EXPECT_EQ(stored[1].fields[2], "      7.00");
  for (int r = 0; r < 25; ++r) EXPECT_EQ(row(r).text, std::string(80, ' ')) << r;
  EXPECT_FALSE(USED(proc));
  EXPECT_EQ(proc.exitCode, 0);
}

// A price too wide for CENAM: the dialog, its geometry and keys. Esc shows it again;
// "Default" goes on with the next record; the field keeps its asterisks.
TEST_F(RunTest, DataWidthDialogAnsweredDefaultGoesOn) {
  writeTable({{false, "a", "9999999.99", "", "22", ""}, {false, "b", "12.35", "", "22", ""}});
  Row title, buttons, boxTop, again;
  atSleep(1, [&] {
    boxTop = row(10, 18, 60);
    title = row(11, 18, 60);
    buttons = row(13, 18, 60);
    mem.console.keyDown(kVkEscape, 27);
  });
  atSleep(3, [&] {
    again = row(11, 18, 60);
    mem.console.keyDown(kVkRight, 0);  // "Default"
    mem.console.keyDown(kVkReturn, 13);
  });
  runMain();
  EXPECT_EQ(boxTop.text, "┌" + times("─", 41) + "┐");
  EXPECT_EQ(boxTop.attrs, hex(kWhiteOnRed, 43));
  EXPECT_EQ(title.text, "│   Error DBFNTX/1021  Data width error   │");
  // " Quit " from column 31, " Default " 4 + 4 columns further right, at 39.
  EXPECT_EQ(buttons.text,
            "│" + std::string(13, ' ') + "Quit    Default" + std::string(13, ' ') + "│");
  EXPECT_EQ(buttons.attrs, hex(kWhiteOnRed, 13) + hex(kWhiteOnBlue, 6) + hex(kWhiteOnRed, 24));
  EXPECT_EQ(again.text, title.text);

  auto stored = e2e::readPriceTable(*mem.files.readFile("AS.DBF"));
  EXPECT_EQ(stored[0].fields[2], "**********");
  EXPECT_EQ(stored[1].fields[2], "     13.59");
  EXPECT_EQ(proc.exitCode, 0);
  EXPECT_FALSE(mem.files.exists("error.log"));
}

TEST_F(RunTest, DataWidthDialogAnsweredQuitReportsAndLogs) {
  writeTable({{false, "b", "12.35", "", "22", ""}, {false, "a", "9999999.99", "", "22", ""}});
  atSleep(1, [&] { mem.console.typeText("q"); });
  runMain();
  EXPECT_TRUE(proc.quitRequested);
  EXPECT_EQ(proc.exitCode, 1);
  std::string log = mem.files.readFile("error.log").value_or("");
  EXPECT_NE(log.find("Subsystem Call ..: DBFNTX\r\n"), std::string::npos);
  EXPECT_NE(log.find("|Error DBFNTX/1021  Data width error"), std::string::npos);  // screen dump
  // The report on the screen, as teletype lines from the position of the run.
  std::string screen;
  for (int r = 0; r < 25; ++r) screen += row(r).text + "\n";
  EXPECT_NE(screen.find("Error DBFNTX/1021  Data width error"), std::string::npos);
  EXPECT_NE(screen.find("Error at ...: PRZELICZ("), std::string::npos);
  EXPECT_NE(screen.find("Called from : MAIN("), std::string::npos);
  // The first record was written before the error.
  closeAllTables(proc);
  auto stored = e2e::readPriceTable(*mem.files.readFile("AS.DBF"));
  EXPECT_EQ(stored[0].fields[2], "     13.59");
}

// The dialog waits while its terminal hangs up: it answers as when it is suppressed (no
// wait that can never end, no loop asking again), and the run ends with the report, the log
// and exit code 1.
TEST_F(RunTest, DialogWhoseInputGoesAwayAnswersAsSuppressed) {
  writeTable({{false, "a", "9999999.99", "", "22", ""}});
  uint64_t lostAt = 0;
  atSleep(3, [&] {
    lostAt = now();
    mem.console.loseInput();
  });
  runMain();
  EXPECT_EQ(proc.exitCode, 1);
  EXPECT_TRUE(mem.files.exists("error.log"));
  EXPECT_LT(now() - lostAt, 100u);  // not one wait more than the one under way
  std::string screen;
  for (int r = 0; r < 25; ++r) screen += row(r).text + "\n";
  EXPECT_NE(screen.find("Error at ...: PRZELICZ("), std::string::npos) << screen;
}

// What a log beside the console gets: the message, the dialog's lines and the report when
// the error output is a file or a pipe; nothing when it is the console's screen, where all
// of it is seen already.
TEST_F(RunTest, ErrorOutputBesideTheScreenGetsWhatTheScreenShows) {
  for (bool onScreen : {true, false}) {
    SCOPED_TRACE(onScreen ? "error output on the screen" : "error output in a file");
    consoleRelease(proc);
    mem.console.errorOutputOnScreen = onScreen;
    consoleSetup(proc);

    mem.system.errorOutput.clear();
    mem.files.erase("AS.DBF");
    runMain();
    EXPECT_EQ(mem.system.errorOutput, onScreen ? "" : "NIE brak as.dbf\n");

    mem.system.errorOutput.clear();
    writeTable({{false, "a", "9999999.99", "", "22", ""}});
    atSleep(1, [&] { mem.console.typeText("q"); });
    runMain();
    closeAllTables(proc);
    EXPECT_EQ(proc.exitCode, 1);
    if (onScreen) {
      EXPECT_EQ(mem.system.errorOutput, "");
    } else {
      const std::string& err = mem.system.errorOutput;
      // The dialog's line, then the report's.
      const size_t dialog = err.find("Error DBFNTX/1021  Data width error\n");
      EXPECT_EQ(dialog, 0u) << err;
      const size_t report = err.find("Error DBFNTX/1021  Data width error\n", dialog + 1);
      EXPECT_NE(report, std::string::npos) << err;
      EXPECT_NE(err.find("\nError at ...: PRZELICZ(", report), std::string::npos) << err;
      EXPECT_NE(err.find("\nCalled from : MAIN(", report), std::string::npos) << err;
    }
    proc.exitCode = 0;
    proc.quitRequested = false;
  }
}

// A run ended inside pass 2 counts that pass's records alone: the closing note and the INFO
// line name the exact record where it stopped, not a count gone on from pass 1's.
TEST_F(RunTest, RunEndedInPassTwoCountsThatPassesRecords) {
  proc.switches.info = true;
  std::vector<PriceRecord> records(10, {false, "Kawa", "12.35", "", "22", ""});
  // Record 7's CENAM fits its field, its CENA2M does not: pass 2's dialog waits there.
  records[6].cenaPz = "9000000.00";
  records[2].deleted = true;  // not visited by either pass
  writeTable(records);
  atSleep(1, [&] { mem.system.terminationSignal = 15; });
  runMain();
  EXPECT_EQ(proc.exitCode, 128 + 15);
  const std::string passTwo = "Ended by SIGTERM in pass 2 of 2 (CENA2M) after 5 records; ";
  EXPECT_EQ(proc.closingNote.rfind(passTwo, 0), 0u) << proc.closingNote;
  const std::string info =
      "\nas.dbf: ended by SIGTERM in pass 2, 5 records recalculated (pass 1 9, pass 2 5), "
      "guard: share modes, ";
  EXPECT_NE(proc.closingNote.find(info), std::string::npos) << proc.closingNote;
}

// //INFO's last line for each outcome, on the fake clock; without the switch, none.
TEST_F(RunTest, InfoSwitchEndsTheRunWithWhatItDid) {
  struct Case {
    const char* name;
    std::vector<PriceRecord> records;  // none: no table
    bool held;
    std::string line;
    bool quits = false;  // the dialog comes up and is answered "Quit"
  } cases[] = {
      {"recalculated",
       {{false, "a", "1.00", "", "22", ""},
        {true, "b", "2.00", "", "8", ""},
        {false, "c", "3.00", "", "8", ""}},
       false,
       "as.dbf: 2 records recalculated (pass 1 2, pass 2 2), guard: share modes, 0.00 s\n"},
      {"absent", {}, false, "as.dbf: absent, nothing done, 5.00 s\n"},
      {"refused",
       {{false, "a", "1.00", "", "22", ""}},
       true,
       "as.dbf: in use by another program, not changed, 6.00 s\n"},
      {"error in pass 1",
       {{false, "a", "1.00", "", "22", ""}, {false, "b", "9999999.99", "", "22", ""}},
       false,
       "as.dbf: ended by an error (exit code 1) in pass 1, 0 records recalculated (pass 1 1), "
       "guard: share modes, 0.00 s\n",
       true},
  };
  for (const Case& c : cases) {
    for (bool info : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (info ? " with //INFO" : " without"));
      proc.switches.info = info;
      proc.closingNote.clear();
      proc.exitCode = 0;
      proc.quitRequested = false;
      mem.files.erase("AS.DBF");
      if (!c.records.empty()) writeTable(c.records);
      std::unique_ptr<File> holder;
      if (c.held)
        holder = mem.files.open("AS.DBF", FileAccess::ReadWrite, FileShare::Exclusive).file;
      // The fake clock counts the messages' waits.
      if (c.quits) mem.console.typeText("q");
      const uint64_t start = now();
      runMain();
      closeAllTables(proc);
      mem.console.events.clear();
      EXPECT_EQ(proc.closingNote, info ? c.line : "") << now() - start;
    }
  }
}

// With cancel on, the passes look for a cancel key at their first record: Alt+C typed ahead
// ends the run there with the cancel report, before any record is changed; another key typed
// ahead waits in the queue.
TEST_F(RunTest, PassesLookForACancelKeyAtTheFirstRecord) {
  const std::string before = e2e::priceTableBytes({{false, "Kawa", "12.35", "", "22", ""}});
  for (bool cancelKey : {true, false}) {
    SCOPED_TRACE(cancelKey ? "Alt+C" : "x");
    mem.files.writeFile("AS.DBF", before);
    mem.system.errorOutput.clear();
    DBUSEAREA(proc, false, "", "AS", "AS", false, false);
    SETCANCEL(proc, Value::logical(true));
    if (cancelKey) {
      mem.console.keyDown('C', 'c', kLeftAltPressed);
      EXPECT_THROW(recalculatePrices(proc), QuitSignal);
      EXPECT_EQ(mem.system.errorOutput.rfind("\nCancelled at: PRZELICZ (", 0), 0u)
          << mem.system.errorOutput;
      closeAllTables(proc);
      EXPECT_EQ(*mem.files.readFile("AS.DBF"), before);
    } else {
      mem.console.typeText("x");
      recalculatePrices(proc);
      EXPECT_EQ(INKEY(proc), 'x');
      EXPECT_EQ(e2e::readPriceTable(*mem.files.readFile("AS.DBF"))[0].fields[2], "     13.59");
    }
    proc.quitRequested = false;
    screenState(proc).workSteps = 0;
  }
}

TEST_F(RunTest, NoAlertSkipsTheDialog) {
  proc.switches.noAlert = true;
  writeTable({{false, "a", "9999999.99", "", "22", ""}});
  runMain();
  EXPECT_EQ(proc.exitCode, 1);
  EXPECT_EQ(now() - 1000000, 0u);  // nothing waited for
  EXPECT_TRUE(mem.files.exists("error.log"));
}

TEST_F(RunTest, DialogLinesAndButtons) {
  struct Case {
    std::string message;
    std::vector<std::string> lines;
  } cases[] = {
      {"a;b;c", {"a", "b", "c"}},
      {std::string(70, 'x'), {std::string(58, 'x'), std::string(12, 'x')}},
      {std::string(50, 'a') + " " + std::string(20, 'b'),
       {std::string(50, 'a'), std::string(20, 'b')}},
      {std::string(57, 'a') + "  " + std::string(3, 'b'), {std::string(57, 'a'), " bbb"}},
      {"", {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(alertLines(c.message), c.lines) << c.message;
}

TEST_F(RunTest, ZeroDivisorGivesZeroWithoutDialog) {
  ErrorRecord e = makeError(proc, {.genCode = kErrZeroDiv, .subCode = 1340, .operation = "/"});
  Value v = raiseErrorSubstitute(proc, e);
  EXPECT_TRUE(v.identical(Value::integer(0)));
  EXPECT_EQ(now(), 1000000u);
}

// Memory running out in the middle of a pass: internal failure 9006 with the routines of
// the moment, after the changed records still held in memory reached the file.
TEST(RunMemoryTest, ExhaustedMemoryMidPassIs9006AfterTheChangesAreWritten) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator ends the process on an impossible request";
#endif
  MemoryPlatform mem;
  Process proc{mem.platform};
  std::vector<PriceRecord> records(5, {false, "Kawa", "12.35", "", "22", ""});
  mem.files.writeFile("AS.DBF", e2e::priceTableBytes(records));
  int visited = 0;
  auto start = [&](Process& p, const Value&) {
    RoutineFrame frame(p, "MAIN");
    DBUSEAREA(p, false, "", "AS", "AS", false, false);
    DBEVAL(p, [&] {
      if (++visited == 4) {
        // A request no allocator can meet.
        volatile void* block = ::operator new(std::numeric_limits<size_t>::max() / 4);
        (void)block;
      }
      FIELDPUT(p, "CENAM", Value::integer(7));
    });
  };
  try {
    runProcess(proc, {"przelicz"}, start);
    FAIL() << "the run went on";
  } catch (const ProcessExit& exit) {
    EXPECT_EQ(exit.code, 1);
  }
  EXPECT_NE(mem.system.errorOutput.find("\nUnrecoverable error 9006: "), std::string::npos)
      << mem.system.errorOutput;
  EXPECT_NE(mem.system.errorOutput.find("Called from MAIN("), std::string::npos);
  std::vector<e2e::StoredRecord> stored = e2e::readPriceTable(*mem.files.readFile("AS.DBF"));
  ASSERT_EQ(stored.size(), records.size());
  for (size_t i = 0; i < stored.size(); ++i) {
    EXPECT_EQ(stored[i].fields[2], i < 3 ? "      7.00" : std::string(10, ' ')) << i;
  }
}

}  // namespace
}  // namespace przelicz
