// The recalculation run on the memory platform: what the screen shows at its key moments,
// the waits on the fake clock, and what the run does with the error dialog's answers (the
// dialog itself, the report and the log: tests/runtime/default_error_test.cpp).
#include <gtest/gtest.h>

#include "app/routines.h"
#include "core/process.h"
#include "e2e_support.h"
#include "runtime/default_error.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/screen_state.h"
#include "support/console_process_fixture.h"
#include "table/commands.h"

namespace przelicz {
namespace {

using e2e::PriceRecord;

// Attribute bytes: background in the high nibble, foreground in the low one.
constexpr uint8_t kBrightRed = 0x0C;

using testing::hex;
using Row = testing::ScreenRow;

class RunTest : public testing::ConsoleProcessFixture {
 protected:
  void SetUp() override {
    ConsoleProcessFixture::SetUp();
    ERRORSYS(proc);  // the run's own handler in place of the recording one
  }

  // MAIN may end by throwing QuitSignal. It is swallowed here so that a test can go on to check
  // the exit code, the screen and the files left behind.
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
  // The failed run must not create the table it was missing.
  EXPECT_FALSE(mem.files.exists("AS.DBF"));
  EXPECT_FALSE(mem.console.cursorVisible);
  EXPECT_EQ(proc.exitCode, 0);
}

TEST_F(RunTest, MainRecalculatesAndLeavesNothingOnTheScreen) {
  writeTable(
      {{false, "Kawa", "12.35", "", "22", ""}, {true, "Stary", "1.00", "7.00", "8", "8.00"}});
  runMain();
  auto stored = e2e::readPriceTable(*mem.files.readFile("AS.DBF"));
  // 12.35 x 1.1 = 13.585, stored as 13.59. The second price is taken from the rounded one: 13.59 x
  // 1.22 = 16.5798, so 16.58; from 13.585 it would be 16.57.
  EXPECT_EQ(stored[0].fields[2], "     13.59");
  EXPECT_EQ(stored[0].fields[4], "     16.58");
  // The deleted record is passed over. Recalculated, its 1.00 would have replaced the 7.00 with
  // 1.10.
  EXPECT_EQ(stored[1].fields[2], "      7.00");
  for (int r = 0; r < 25; ++r) EXPECT_EQ(row(r).text, std::string(80, ' ')) << r;
  EXPECT_FALSE(USED(proc));
  EXPECT_EQ(proc.exitCode, 0);
}

// A price too wide for CENAM brings up the dialog of the data width error; "Default" goes on
// with the next record, and the field keeps its asterisks.
TEST_F(RunTest, DataWidthDialogAnsweredDefaultGoesOn) {
  writeTable({{false, "a", "9999999.99", "", "22", ""}, {false, "b", "12.35", "", "22", ""}});
  Row title;
  atSleep(1, [&] {
    title = row(11, 18, 60);
    mem.console.keyDown(kVkRight, 0);  // "Default"
    mem.console.keyDown(kVkReturn, 13);
  });
  runMain();
  EXPECT_EQ(title.text, "│   Error DBFNTX/1021  Data width error   │");
  auto stored = e2e::readPriceTable(*mem.files.readFile("AS.DBF"));
  EXPECT_EQ(stored[0].fields[2], "**********");
  EXPECT_EQ(stored[1].fields[2], "     13.59");
  EXPECT_EQ(proc.exitCode, 0);
  EXPECT_FALSE(mem.files.exists("error.log"));
}

// "Quit" ends the run with exit code 1 and the log; the report names the run's routines, and
// the first record was written before the error.
TEST_F(RunTest, DataWidthDialogAnsweredQuitReportsAndLogs) {
  writeTable({{false, "b", "12.35", "", "22", ""}, {false, "a", "9999999.99", "", "22", ""}});
  atSleep(1, [&] { mem.console.typeText("q"); });
  runMain();
  EXPECT_TRUE(proc.quitRequested);
  EXPECT_EQ(proc.exitCode, 1);
  EXPECT_NE(file("error.log").find("Subsystem Call ..: DBFNTX\r\n"), std::string::npos);
  const std::string screen = testing::screenPicture(mem.console, 0, 0, 24, 79);
  EXPECT_NE(screen.find("Error at ...: PRZELICZ("), std::string::npos);
  EXPECT_NE(screen.find("Called from : MAIN("), std::string::npos);
  closeAllTables(proc);
  auto stored = e2e::readPriceTable(*mem.files.readFile("AS.DBF"));
  EXPECT_EQ(stored[0].fields[2], "     13.59");
}

// What a log beside the console gets of the run: the message of the missing table when the
// error output is a file or a pipe, nothing when it is the console's screen; the dialog and
// the report of an error go the same way (tests/runtime).
TEST_F(RunTest, ErrorOutputBesideTheScreenGetsWhatTheScreenShows) {
  for (bool onScreen : {true, false}) {
    SCOPED_TRACE(onScreen ? "error output on the screen" : "error output in a file");
    errorOutputOnScreen(onScreen);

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
    const std::string& err = mem.system.errorOutput;
    EXPECT_EQ(err.find("\nError at ...: PRZELICZ(") == std::string::npos, onScreen) << err;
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

}  // namespace
}  // namespace przelicz
