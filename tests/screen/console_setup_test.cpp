#include "screen/console_setup.h"

#include <gtest/gtest.h>

#include "core/error_record.h"
#include "tests/screen/screen_fixture.h"

namespace przelicz {
namespace {

TEST(ConsoleSetup, TakesSizeCursorAndContentsAndSendsNothing) {
  MemoryPlatform mem;
  mem.console = MemoryConsole(50, 80);
  mem.console.window = CellRect{10, 0, 34, 79};  // scrolled down the buffer
  mem.console.cursorRow = 12;
  mem.console.cursorCol = 7;
  for (int c = 0; c < 80; ++c)
    mem.console.cells[3 * 80 + c] = {static_cast<uint8_t>('A' + c % 26), 0x1E};
  testing::RecordingHandler handler;
  testing::TestScreenContext screen{mem, handler};
  consoleSetup(screen);

  EXPECT_EQ(MAXROW(screen), 49);
  EXPECT_EQ(MAXCOL(screen), 79);
  EXPECT_EQ(ROW(screen), 12);
  EXPECT_EQ(COL(screen), 7);
  ASSERT_EQ(mem.console.windowsSet.size(), 1u);
  EXPECT_EQ(mem.console.windowsSet[0].top, 0);
  EXPECT_EQ(mem.console.windowsSet[0].bottom, 34);
  // What the window showed is the first contents of the screen copy.
  std::string saved =
      SAVESCREEN(screen, longInteger(3), longInteger(0), longInteger(3), longInteger(2));
  EXPECT_EQ(saved, std::string("A\x1E"
                               "B\x1E"
                               "C\x1E"));
  EXPECT_EQ(mem.console.cellWrites, 0);
  EXPECT_EQ(mem.console.cursorShapes + mem.console.cursorMoves, 0);
  EXPECT_TRUE(mem.console.breakHandlerInstalled);
  EXPECT_TRUE(mem.console.inputModeSet);
  EXPECT_EQ(mem.console.inputMode, ConsoleInputMode::KeysAndMouse);
  EXPECT_EQ(screenState(screen).lineBreak, "\r\n");
  EXPECT_EQ(mem.system.errorOutput, "");
}

TEST(ConsoleSetup, InfoSwitchNamesTheDriver) {
  MemoryPlatform mem;
  Process proc{mem.platform};
  proc.switches.info = true;
  consoleSetup(proc);
  EXPECT_EQ(mem.system.errorOutput, "Console driver: memory\n");
}

TEST(ConsoleRelease, EndsBatchesFlushesAndGivesTheConsoleBack) {
  MemoryPlatform mem;
  testing::RecordingHandler handler;
  testing::TestScreenContext screen{mem, handler};
  consoleSetup(screen);
  DISPBEGIN(screen);
  DISPBEGIN(screen);
  DEVOUT(screen, txt("left behind"), Value(), longInteger(2), longInteger(2));
  EXPECT_EQ(mem.console.text(2, 2, 12), "           ");
  consoleRelease(screen);
  EXPECT_EQ(mem.console.text(2, 2, 12), "left behind");  // what is drawn stays
  EXPECT_FALSE(mem.console.outputOpen);
  EXPECT_FALSE(mem.console.inputOpen);
  EXPECT_FALSE(mem.console.breakHandlerInstalled);
  EXPECT_EQ(mem.console.windowsSet.back().bottom, 24);
  EXPECT_EQ(screenState(screen).lineBreak, "\n");
  EXPECT_EQ(MAXROW(screen), 0);
  const int writes = mem.console.cellWrites;
  DEVOUT(screen, txt("after"), Value(), longInteger(0), longInteger(0));  // no screen any more
  consoleRelease(screen);  // and a second release is harmless
  EXPECT_EQ(mem.console.cellWrites, writes);
}

// At the end the screen keeps what the run wrote up to its last line; below it nothing stays
// (a window an error left up), and the cursor waits at the start of the line after, where
// the shell goes on, hidden or not.
TEST(ConsoleRelease, ClearsBelowTheLastLineWrittenAndPutsTheCursorAfterIt) {
  struct Case {
    int row, col;  // the output position at the end
    int cursorRow;
    int firstCleared;
  } cases[] = {
      {3, 0, 3, 3},     // after a line break: the new line is still empty
      {3, 5, 4, 4},     // text stands before the position on its line
      {0, 0, 0, 0},     // a cleared screen
      {24, 7, 24, 25},  // text on the last row: nothing to clear
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
    MemoryPlatform mem;
    testing::RecordingHandler handler;
    testing::TestScreenContext screen{mem, handler};
    consoleSetup(screen);
    for (int r = 0; r < 25; ++r)
      DEVOUT(screen, txt("row"), Value(), longInteger(r), longInteger(40));
    SETCURSOR(screen, longInteger(0));  // hidden, as the program runs
    SETPOS(screen, longInteger(c.row), longInteger(c.col));
    consoleRelease(screen);
    for (int r = 0; r < 25; ++r)
      EXPECT_EQ(mem.console.text(r, 40, 42), r < c.firstCleared ? "row" : "   ") << r;
    EXPECT_EQ(mem.console.cursorRow, c.cursorRow);
    EXPECT_EQ(mem.console.cursorCol, c.cursorRow == c.row && c.col > 0 ? c.col : 0);
  }
}

// An internal failure ends the process inside the routines, with their windows still up:
// the release takes them down, as every orderly end of the program leaves the screen.
TEST(ConsoleRelease, RunsAsAnEmergencyHookWhenTheProcessFails) {
  MemoryPlatform mem;
  Process proc{mem.platform};
  consoleSetup(proc);
  consoleSetup(proc);  // a second set-up changes nothing and adds no second hook
  DEVOUT(proc, txt("window"), Value(), longInteger(2), longInteger(0));
  DISPBEGIN(proc);
  DEVOUT(proc, txt("pending"), Value(), longInteger(1), longInteger(1));
  EXPECT_THROW(internalFailure(proc, 9002, "No ERRORBLOCK() for error"), ProcessExit);
  EXPECT_EQ(mem.console.text(1, 1, 7), "       ");
  EXPECT_EQ(mem.console.text(2, 0, 5), "      ");
  EXPECT_FALSE(mem.console.outputOpen);
  EXPECT_FALSE(mem.console.breakHandlerInstalled);
}

}  // namespace
}  // namespace przelicz
