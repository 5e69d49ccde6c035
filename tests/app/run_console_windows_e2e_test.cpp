// The built przelicz.exe in the console of the test, as a user starts it from a console
// window: the message windows appear on the console's own cells while the run waits, and go
// again. It needs a console: the tests whose suite name begins with WindowsConsole run inside
// a terminal (script) under wine; without one they are skipped. They take turns with the
// other console tests through the same named mutex, since they share one console.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"
#include "platform/windows/win32_api.h"
#include "platform/windows/windows_console.h"
#include "support/console_turn_windows.h"
#include "support/table_holder.h"

namespace przelicz::e2e {
namespace {

class WindowsConsoleRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(turn.take());
    if (!console.openOutput()) GTEST_SKIP() << "no console: run the tests in a terminal";
    ConsoleScreenInfo info;
    ASSERT_TRUE(console.screenInfo(info));
    ASSERT_GE(info.rows, 25);
    ASSERT_GE(info.cols, 80);
    // A blank screen, so that nothing of an earlier test is taken for the message.
    std::vector<ConsoleCell> blank(static_cast<size_t>(info.rows) * info.cols);
    console.writeCells(
        blank.data(), info.cols,
        CellRect{0, 0, static_cast<int16_t>(info.rows - 1), static_cast<int16_t>(info.cols - 1)});
  }
  void TearDown() override { console.closeOutput(); }

  // The characters of row `row`, columns `left` to `right`.
  std::string text(int16_t row, int16_t left, int16_t right) {
    std::vector<ConsoleCell> cells(right - left + 1);
    console.readCells(CellRect{row, left, row, right}, cells.data(), right - left + 1);
    std::string out;
    for (const ConsoleCell& c : cells) out += static_cast<char>(c.ch);
    return out;
  }

  // Runs przelicz in `dir` on this console and watches row 17 while it runs: whether the
  // message appeared there and whether it was gone after the run.
  struct Seen {
    bool shown = false;
    uint8_t frameAttr = 0;
    std::string afterwards;
    int exitCode = -1;
  };
  Seen runWatching(const std::string& dir, const std::string& message) {
    Seen seen;
    auto run = startPrzelicz(dir, {.shareConsole = true});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!seen.shown && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (text(17, 30, 72).find(message) != std::string::npos) {
        seen.shown = true;
        ConsoleCell corner;
        console.readCells(CellRect{15, 30, 15, 30}, &corner, 1);
        seen.frameAttr = corner.attr;
      }
    }
    seen.exitCode = run->wait();
    seen.afterwards = text(17, 30, 72);
    return seen;
  }

  testing::ConsoleTurn turn;  // declared first: given back after the console is closed
  WindowsConsole console;
};

TEST_F(WindowsConsoleRunTest, AbsentTableShowsItsMessageOnTheConsoleThenRemovesIt) {
  TempDir dir;
  Seen seen = runWatching(dir.path(), "NIE brak as.dbf");
  EXPECT_TRUE(seen.shown);
  EXPECT_EQ(seen.frameAttr, 0x4F);  // bright white on red
  EXPECT_EQ(seen.afterwards, std::string(43, ' '));
  EXPECT_EQ(seen.exitCode, 0);
}

TEST_F(WindowsConsoleRunTest, TableHeldByAnotherProgramShowsItsMessageAndStaysUntouched) {
  TempDir dir;
  std::string before = priceTableBytes({{false, "Kawa", "12.35", "", "22", ""}});
  writeFile(dir.file("AS.DBF"), before);
  testing::TableHolder holder(dir.file("AS.DBF"), FileShare::Exclusive);
  ASSERT_TRUE(holder.holding) << holder.answer;
  Seen seen = runWatching(dir.path(), "NIE ktos pracuje");
  holder.release();
  EXPECT_TRUE(seen.shown);
  EXPECT_EQ(seen.frameAttr, 0x4F);
  EXPECT_EQ(seen.afterwards, std::string(43, ' '));
  EXPECT_EQ(seen.exitCode, 0);
  EXPECT_EQ(readFile(dir.file("AS.DBF")), before);
}

TEST_F(WindowsConsoleRunTest, RecalculatedTableLeavesNothingOnTheConsole) {
  TempDir dir;
  writeFile(dir.file("AS.DBF"), priceTableBytes({{false, "Kawa", "12.35", "", "22", ""}}));
  RunResult run = runPrzelicz(dir.path(), {.shareConsole = true});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The opening notice was removed at once.
  EXPECT_EQ(text(17, 30, 72), std::string(43, ' '));
  std::vector<StoredRecord> stored = readPriceTable(readFile(dir.file("AS.DBF")));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].fields[2], "     13.59");
  EXPECT_EQ(stored[0].fields[4], "     16.58");
}

}  // namespace
}  // namespace przelicz::e2e
