// OKNO on a real terminal (tmux, 80 x 25): the question in its window, the answer given
// with a key, and the screen, position and cursor as they were before it asked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/tmux_session.h"

namespace przelicz {
namespace {

namespace fs = std::filesystem;
using test_support::cells;
using test_support::eventually;
using test_support::shellQuote;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class OknoTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test_support::tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
    dir_ = fs::temp_directory_path() / ("przelicz-okno-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  std::string script() const {
    const std::string d = dir_.string();
    return shellQuote(PRZELICZ_BUILD_DIR "/okno_probe") + " " + shellQuote(d + "/log") +
           "; echo $? > " + shellQuote(d + "/status") + "; exec sleep 600";
  }
  std::string log() const { return readFile(dir_ / "log"); }
  std::string status() const { return readFile(dir_ / "status"); }

  fs::path dir_;
};

TEST_F(OknoTerminal, AnsweredWithAKeyAndTheScreenPutBack) {
  test_support::TmuxSession t("okno", script());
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
  EXPECT_NE(coloured[17].find("\x1b[40m             \x1b[97mUsunac"), std::string::npos) << coloured[17];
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
