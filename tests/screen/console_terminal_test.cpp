// The console on a real terminal: our probe program runs in tmux (80 x 25), keys are sent
// with send-keys, the screen is read with capture-pane, and the terminal's mode is compared
// before and after the run.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/tmux_session.h"

namespace przelicz {
namespace {

using testing::eventually;
using testing::shellOutput;
using testing::shellQuote;

// The probe in a tmux server of its own. The pane runs a shell that notes the terminal mode,
// runs the probe, notes its exit status and the mode again, and stays open.
class ProbeInTmux : private testing::NotesFolder, public testing::TmuxSession {
 public:
  // NotesFolder stands first among the bases, so it is constructed before script() asks it for
  // paths and before the session starts the shell that writes there.
  explicit ProbeInTmux(const std::string& mode)
      : NotesFolder("console"), TmuxSession("console", script(*this, mode)) {}

  // Reads the file afresh on every call. std::getline also returns a last line that has no newline
  // yet, so a line can be seen while it is still being written.
  std::vector<std::string> log() const {
    std::vector<std::string> lines;
    std::stringstream s(read("log"));
    for (std::string line; std::getline(s, line);) lines.push_back(line);
    return lines;
  }
  bool logHas(size_t lines) const { return log().size() >= lines; }
  // The shell creates "after" before stty writes to it, so the test is for content. "status" is
  // written earlier and is therefore complete once this is true.
  bool finished() const { return !read("after").empty(); }
  std::string status() const {
    std::string s = read("status");
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  std::string modeBefore() const { return read("before"); }
  std::string modeAfter() const { return read("after"); }
  // The probe's process id, from its first log line.
  std::string probePid() const {
    // The first six characters are skipped. A shorter or equally long line holds no pid yet and
    // gives an empty string, which a caller can poll on.
    std::vector<std::string> lines = log();
    return lines.empty() || lines[0].size() <= 6 ? std::string() : lines[0].substr(6);
  }

 private:
  // The commands are joined with ";" so that the later ones run even when the probe fails. "echo
  // $?" must follow the probe directly, or it would report another command's status. The final
  // sleep keeps the pane alive, so its flags can still be queried after the probe has ended.
  static std::string script(const NotesFolder& notes, const std::string& mode) {
    return "stty -g > " + shellQuote(notes.path("before")) + "; " +
           shellQuote(PRZELICZ_BUILD_DIR "/screen_probe") + " " + mode + " " +
           shellQuote(notes.path("log")) + "; echo $? > " + shellQuote(notes.path("status")) +
           "; stty -g > " + shellQuote(notes.path("after")) + "; exec sleep 600";
  }
};

class ConsoleTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_F(ConsoleTerminal, MessageWindowKeysAndRestoredTerminal) {
  ProbeInTmux t("keys");
  ASSERT_TRUE(eventually([&] { return t.logHas(1); })) << "the probe did not start";
  std::vector<std::string> rows;
  ASSERT_TRUE(eventually([&] {
    // Each attempt overwrites rows, so after the wait it holds the very capture that contained the
    // message.
    rows = t.screen();
    return rows[17].find("NIE ktos pracuje") != std::string::npos;
  }));

  std::string bar;
  // The bar is appended piece by piece because "═" takes three bytes in UTF-8. The 41 bars fill
  // columns 31 to 71, between the corners at 30 and 72.
  for (int i = 0; i < 41; ++i) bar += "═";
  EXPECT_EQ(rows[15].substr(0, 30), std::string(30, ' '));
  EXPECT_NE(rows[15].find("╔" + bar + "╗"), std::string::npos) << rows[15];
  EXPECT_NE(rows[16].find("║" + std::string(41, ' ') + "║"), std::string::npos) << rows[16];
  EXPECT_NE(rows[19].find("╚" + bar + "╝"), std::string::npos) << rows[19];
  // The length is in bytes: 30 blanks, 3 for "║", 12 blanks and 16 for the text. On the screen the
  // text starts at column 30 + 1 + 12 = 43.
  EXPECT_EQ(rows[17].substr(0, 30 + 3 + 12 + 16),
            std::string(30, ' ') + "║" + std::string(12, ' ') + "NIE ktos pracuje");
  EXPECT_NE(rows[21].find("Zażółć gęślą jaźń"), std::string::npos) << rows[21];

  // Colours: the frame bright white on red, the text bright red on black.
  const std::vector<std::string> coloured = t.screen(true);
  EXPECT_NE(coloured[15].find("\x1b[97m\x1b[41m╔"), std::string::npos) << coloured[15];
  EXPECT_NE(coloured[17].find("\x1b[91mNIE"), std::string::npos) << coloured[17];
  EXPECT_EQ(t.pane("#{cursor_flag}"), "0");  // the program hides the cursor

  // "-l" makes tmux type the text literally instead of looking it up as a key name. C-c is
  // expected as code 3, so it must arrive as a key and not interrupt the probe. The final q ends
  // the run.
  struct Key {
    const char* sent;
    const char* code;
  } sequence[] = {
      {"-l T", "84"},  {"-l t", "116"}, {"Enter", "13"}, {"Escape", "27"}, {"Up", "5"},
      {"Down", "24"},  {"Left", "19"},  {"Right", "4"},  {"F1", "28"},     {"M-x", "301"},
      {"BTab", "271"}, {"Home", "1"},   {"End", "6"},    {"PPage", "18"},  {"NPage", "3"},
      {"DC", "7"},     {"C-c", "3"},    {"M-c", "302"},  {"F5", "-4"},     {"-l q", "113"},
  };
  // The log already has one line before the first key, so the code of key n is at index n. Waiting
  // for each code before sending the next key also keeps the Escape byte from being read together
  // with the key after it.
  size_t expectLines = 1;
  for (const Key& k : sequence) {
    t.keys(k.sent);
    ++expectLines;
    ASSERT_TRUE(eventually([&] { return t.logHas(expectLines); })) << "no key for " << k.sent;
    EXPECT_EQ(t.log()[expectLines - 1], k.code) << k.sent;
  }

  ASSERT_TRUE(eventually([&] { return t.finished(); }));
  EXPECT_EQ(t.status(), "0");
  EXPECT_EQ(t.modeAfter(), t.modeBefore());
  EXPECT_EQ(t.pane("#{cursor_flag}"), "1");
  EXPECT_EQ(t.pane("#{mouse_any_flag}"), "0");
}

TEST_F(ConsoleTerminal, CursorShownAndHidden) {
  ProbeInTmux t("cursor");
  ASSERT_TRUE(eventually([&] { return t.logHas(1); }));
  // The pane is polled separately because the log line and the screen output reach the test by
  // different ways. The expected text means cursor shown, row 3, column 5.
  ASSERT_TRUE(eventually([&] {
    return t.pane("#{cursor_flag} #{cursor_y},#{cursor_x}") == "1 3,5";
  })) << t.pane("#{cursor_flag} #{cursor_y},#{cursor_x}");
  t.keys("-l a");
  ASSERT_TRUE(eventually([&] { return t.logHas(2); }));
  ASSERT_TRUE(eventually([&] { return t.pane("#{cursor_flag}") == "0"; }));
  t.keys("-l b");
  ASSERT_TRUE(eventually([&] { return t.finished(); }));
  EXPECT_EQ(t.status(), "0");
  // The cursor was hidden when the last key was sent, so a 1 here comes from the restoring at the
  // end.
  EXPECT_EQ(t.pane("#{cursor_flag}"), "1");
  EXPECT_EQ(t.modeAfter(), t.modeBefore());
}

TEST_F(ConsoleTerminal, TerminationSignalEndsTheRunInOrder) {
  ProbeInTmux t("wait");
  ASSERT_TRUE(eventually([&] { return t.logHas(1); }));
  std::string pid;
  ASSERT_TRUE(eventually([&] { return !(pid = t.probePid()).empty(); }));
  shellOutput("kill -TERM " + pid);
  ASSERT_TRUE(eventually([&] { return t.finished(); }));
  // 128 + 15 (SIGTERM). A shell reports the same number for a process killed by that signal, so
  // the mode and cursor checks below are what show an orderly end.
  EXPECT_EQ(t.status(), "143");
  EXPECT_EQ(t.modeAfter(), t.modeBefore());
  EXPECT_EQ(t.pane("#{cursor_flag}"), "1");
}

TEST_F(ConsoleTerminal, FatalSignalStillRestoresTheTerminal) {
  ProbeInTmux t("crash");
  ASSERT_TRUE(eventually([&] { return t.logHas(1); }));
  // Wait until the cursor is hidden, otherwise finding it shown after the crash would prove
  // nothing.
  ASSERT_TRUE(eventually([&] { return t.pane("#{cursor_flag}") == "0"; }));
  t.keys("-l x");
  ASSERT_TRUE(eventually([&] { return t.finished(); }));
  EXPECT_NE(t.status(), "0");
  EXPECT_EQ(t.modeAfter(), t.modeBefore());
  EXPECT_EQ(t.pane("#{cursor_flag}"), "1");
  EXPECT_EQ(t.pane("#{mouse_any_flag}"), "0");
}

}  // namespace
}  // namespace przelicz
