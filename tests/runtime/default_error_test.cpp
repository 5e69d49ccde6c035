// The default handler on the memory platform: the error dialog (its lines, geometry, keys and
// what it does when nobody can answer), the report after "Quit" on the screen and beside it,
// and the log it writes. The errors are raised as the table layer raises a too-wide field
// value, from a routine PRZELICZ called by MAIN.
#include "runtime/default_error.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/process.h"
#include "screen/keyboard.h"
#include "support/console_process_fixture.h"

namespace przelicz {
namespace {

// Attribute bytes: background in the high nibble, foreground in the low one.
constexpr uint8_t kWhiteOnRed = 0x4F, kWhiteOnBlue = 0x1F;

using testing::hex;
using testing::times;
using Row = testing::ScreenRow;

class DefaultErrorTest : public testing::ConsoleProcessFixture {
 protected:
  void SetUp() override {
    ConsoleProcessFixture::SetUp();
    ERRORSYS(proc);  // the default handler in place of the recording one
  }

  // Raises the data width error (it allows default) from PRZELICZ called by MAIN: the
  // handler's answer, or none when it asked to quit.
  std::optional<ErrorAnswer> raiseDataWidthError() {
    RoutineFrame main(proc, "MAIN");
    RoutineFrame passes(proc, "PRZELICZ");
    ErrorRecord e = makeError(
        proc,
        {.genCode = kErrDataWidth, .subCode = 1021, .subsystem = "DBFNTX", .flags = kCanDefault});
    try {
      return raiseError(proc, e);
    } catch (const QuitSignal&) {
      return std::nullopt;
    }
  }

  std::string screen() const { return testing::screenPicture(mem.console, 0, 0, 24, 79); }
};

// The dialog, its geometry and keys: Esc shows it again; "Default" answers default, with no
// report and no log.
TEST_F(DefaultErrorTest, DataWidthDialogAnsweredDefault) {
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
  EXPECT_EQ(raiseDataWidthError(), ErrorAnswer::Default);
  EXPECT_EQ(boxTop.text, "┌" + times("─", 41) + "┐");
  EXPECT_EQ(boxTop.attrs, hex(kWhiteOnRed, 43));
  EXPECT_EQ(title.text, "│   Error DBFNTX/1021  Data width error   │");
  // " Quit " from column 31, " Default " 4 + 4 columns further right, at 39.
  EXPECT_EQ(buttons.text,
            "│" + std::string(13, ' ') + "Quit    Default" + std::string(13, ' ') + "│");
  EXPECT_EQ(buttons.attrs, hex(kWhiteOnRed, 13) + hex(kWhiteOnBlue, 6) + hex(kWhiteOnRed, 24));
  EXPECT_EQ(again.text, title.text);
  EXPECT_EQ(proc.exitCode, 0);
  EXPECT_FALSE(proc.quitRequested);
  EXPECT_FALSE(mem.files.exists("error.log"));
}

// "Quit": the report on the screen, as teletype lines from the position of the run, the log
// with the dialog's screen, exit code 1 and the quit request.
TEST_F(DefaultErrorTest, DataWidthDialogAnsweredQuitReportsAndLogs) {
  atSleep(1, [&] { mem.console.typeText("q"); });
  EXPECT_EQ(raiseDataWidthError(), std::nullopt);
  EXPECT_TRUE(proc.quitRequested);
  EXPECT_EQ(proc.exitCode, 1);
  std::string log = file("error.log");
  EXPECT_NE(log.find("Subsystem Call ..: DBFNTX\r\n"), std::string::npos);
  EXPECT_NE(log.find("|Error DBFNTX/1021  Data width error"), std::string::npos);  // screen dump
  const std::string shown = screen();
  EXPECT_NE(shown.find("Error DBFNTX/1021  Data width error"), std::string::npos);
  EXPECT_NE(shown.find("Error at ...: PRZELICZ("), std::string::npos);
  EXPECT_NE(shown.find("Called from : MAIN("), std::string::npos);
}

// The dialog waits while its terminal hangs up: it answers as when it is suppressed (no
// wait that can never end, no loop asking again), and the error ends with the report, the
// log and exit code 1.
TEST_F(DefaultErrorTest, DialogWhoseInputGoesAwayAnswersAsSuppressed) {
  uint64_t lostAt = 0;
  atSleep(3, [&] {
    lostAt = now();
    mem.console.loseInput();
  });
  EXPECT_EQ(raiseDataWidthError(), std::nullopt);
  EXPECT_EQ(proc.exitCode, 1);
  EXPECT_TRUE(mem.files.exists("error.log"));
  EXPECT_LT(now() - lostAt, 100u);  // not one wait more than the one under way
  EXPECT_NE(screen().find("Error at ...: PRZELICZ("), std::string::npos) << screen();
}

TEST_F(DefaultErrorTest, NoAlertSkipsTheDialog) {
  proc.switches.noAlert = true;
  EXPECT_EQ(raiseDataWidthError(), std::nullopt);
  EXPECT_EQ(proc.exitCode, 1);
  EXPECT_EQ(now() - 1000000, 0u);  // nothing waited for
  EXPECT_TRUE(mem.files.exists("error.log"));
}

// What a log beside the console gets: the dialog's lines and the report when the error
// output is a file or a pipe; nothing when it is the console's screen, where all of it is
// seen already.
TEST_F(DefaultErrorTest, ErrorOutputBesideTheScreenGetsTheDialogAndTheReport) {
  for (bool onScreen : {true, false}) {
    SCOPED_TRACE(onScreen ? "error output on the screen" : "error output in a file");
    errorOutputOnScreen(onScreen);
    mem.system.errorOutput.clear();
    atSleep(1, [&] { mem.console.typeText("q"); });
    EXPECT_EQ(raiseDataWidthError(), std::nullopt);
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

TEST_F(DefaultErrorTest, ZeroDivisorGivesZeroWithoutDialog) {
  ErrorRecord e = makeError(proc, {.genCode = kErrZeroDiv, .subCode = 1340, .operation = "/"});
  Value v = raiseErrorSubstitute(proc, e);
  EXPECT_TRUE(v.identical(Value::integer(0)));
  EXPECT_EQ(now(), 1000000u);
}

TEST(AlertTest, DialogLinesAndButtons) {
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

}  // namespace
}  // namespace przelicz
