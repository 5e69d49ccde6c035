// OKNO on a real terminal (tmux, 80 x 25): the question in its window, the answer given
// with a key, and the screen, position and cursor as they were before it asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tmux_session.h"

namespace przelicz {
namespace {

using testing::cells;
using testing::eventually;
using testing::shellQuote;

class OknoTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  }
  std::string script() const {
    return shellQuote(PRZELICZ_BUILD_DIR "/okno_probe") + " " + shellQuote(notes_.path("log")) +
           "; echo $? > " + shellQuote(notes_.path("status")) + "; exec sleep 600";
  }
  std::string log() const { return notes_.read("log"); }
  std::string status() const { return notes_.read("status"); }

  testing::NotesFolder notes_{"okno"};
};

TEST_F(OknoTerminal, AnsweredWithAKeyAndTheScreenPutBack) {
  testing::TmuxSession t("okno", script());
  std::vector<std::string> rows;
  ASSERT_TRUE(eventually([&] {
    rows = t.screen();
    return rows[17].find("Usunac rekord?") != std::string::npos;
  })) << rows[17];

  // The frame over rows 15-19, columns 30-72, with dots left and right of it; the question
  // centred (column 44); the answer box through the frame's bottom line down to row 20.
  const std::string dots30(30, '.');
  EXPECT_EQ(rows[14], std::string(80, '.'));
  EXPECT_EQ(cells(rows[15], 0, 31), dots30 + "╔") << rows[15];
  EXPECT_EQ(cells(rows[15], 72, 8), "╗" + std::string(7, '.')) << rows[15];
  EXPECT_EQ(cells(rows[17], 44, 14), "Usunac rekord?") << rows[17];
  EXPECT_EQ(cells(rows[18], 37, 1), "┌") << rows[18];
  EXPECT_EQ(cells(rows[19], 37, 17), "│      [T/N]  ? N") << rows[19];
  EXPECT_EQ(cells(rows[20], 30, 7), std::string(7, '.')) << rows[20];
  EXPECT_EQ(cells(rows[20], 37, 1), "└") << rows[20];
  EXPECT_EQ(rows[21], std::string(80, '.'));

  // Colours: the frame black on white, the question bright white on black, the default
  // answer bright white on red; the cursor shown on it.
  const std::vector<std::string> coloured = t.screen(true);
  EXPECT_NE(coloured[15].find("\x1b[30m\x1b[47m╔"), std::string::npos) << coloured[15];
  EXPECT_NE(coloured[17].find("\x1b[40m             \x1b[97mUsunac"), std::string::npos)
      << coloured[17];
  EXPECT_NE(coloured[19].find("\x1b[97m\x1b[41mN"), std::string::npos) << coloured[19];
  EXPECT_EQ(t.pane("#{cursor_flag} #{cursor_y},#{cursor_x}"), "1 19,53");

  // A key that is no answer changes nothing; "t" answers yes.
  t.keys("-l x");
  t.keys("-l t");
  ASSERT_TRUE(eventually([&] { return t.screen()[0].substr(0, 4) == "DONE"; }));
  EXPECT_EQ(log(), "answer T\nposition 5,7\n");
  rows = t.screen();
  for (int r = 14; r <= 21; ++r) EXPECT_EQ(rows[r], std::string(80, '.')) << r;
  EXPECT_EQ(t.pane("#{cursor_flag}"), "1");

  t.keys("-l q");
  ASSERT_TRUE(eventually([&] { return !status().empty(); }));
  EXPECT_EQ(status(), "0\n");
}

}  // namespace
}  // namespace przelicz
