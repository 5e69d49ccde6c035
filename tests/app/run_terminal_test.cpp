// przelicz in a real terminal (tmux, 80 x 25): the absent-table window where and how it
// should be, a key ending its wait at once, and the terminal as a user expects it after.
#include <gtest/gtest.h>

#include <chrono>

#include "e2e_support.h"
#include "support/tmux_session.h"

namespace przelicz::e2e {
namespace {

using testing::cellCount;
using testing::cells;
using testing::eventually;
using testing::shellQuote;

// przelicz started by a shell in a tmux server of our own, in `dir`; the shell writes the
// exit code to `status` and keeps the pane open.
class PrzeliczInTmux : public testing::TmuxSession {
 public:
  explicit PrzeliczInTmux(const std::string& dir)
      : TmuxSession("run", "cd " + shellQuote(dir) + " && " + shellQuote(PRZELICZ_BINARY) +
                               "; echo $? > status; exec sleep 600"),
        dir_(dir) {}

  bool finished() const { return !readFile(dir_ + "/status").empty(); }
  std::string status() const {
    std::string s = readFile(dir_ + "/status");
    return s.substr(0, s.find('\n'));
  }

 private:
  std::string dir_;
};

TEST(RunTerminalTest, AbsentTableWindowThenAKeyEndsItAtOnce) {
  TempDir dir;
  PrzeliczInTmux run(dir.path());
  ASSERT_TRUE(eventually([&] { return run.screen()[17].find("NIE brak as.dbf") != std::string::npos; }));
  auto start = std::chrono::steady_clock::now();

  std::vector<std::string> rows = run.screen();
  // Columns count in cells; the frame characters are multi-byte in UTF-8.
  for (int r = 15; r <= 19; ++r) {
    EXPECT_EQ(cellCount(rows[r]), 73u) << r;
    EXPECT_EQ(cells(rows[r], 0, 30), std::string(30, ' ')) << r;
    EXPECT_NE(cells(rows[r], 30, 1), " ") << r;
  }
  EXPECT_EQ(rows[15].substr(30, 3), "╔");
  EXPECT_EQ(rows[19].substr(30, 3), "╚");
  EXPECT_EQ(cells(rows[17], 44, 15), "NIE brak as.dbf");
  // Frame bright white on red, message bright red.
  std::vector<std::string> coloured = run.screen(true);
  EXPECT_NE(coloured[15].find("\x1b[97m\x1b[41m╔"), std::string::npos) << coloured[15];
  EXPECT_NE(coloured[17].find("\x1b[91mNIE brak as.dbf"), std::string::npos) << coloured[17];

  run.keys("x");
  ASSERT_TRUE(eventually([&] { return run.finished(); }));
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_LT(waited, std::chrono::seconds(4));  // not the full five seconds
  EXPECT_EQ(run.status(), "0");
  // A blank screen and a visible cursor.
  for (const std::string& row : run.screen()) EXPECT_EQ(row.find_first_not_of(' '), std::string::npos) << row;
  EXPECT_EQ(run.pane("#{cursor_flag}"), "1");
}

}  // namespace
}  // namespace przelicz::e2e
