// The cell diff of the terminal front end: what bytes a change of cells and cursor costs.
#include <gtest/gtest.h>

#include "platform/posix/terminal_screen.h"

namespace przelicz {
namespace {

class TerminalScreenTest : public ::testing::Test {
 protected:
  static constexpr int kRows = 5, kCols = 10;
  TerminalScreen screen;
  std::vector<ConsoleCell> grid = std::vector<ConsoleCell>(kRows * kCols);
  void SetUp() override { screen.resize(kRows, kCols); }
  void put(int r, int c, uint8_t ch, uint8_t attr) {
    grid[r * kCols + c] = {ch, attr};
    screen.write(grid.data(), kCols,
                 CellRect{static_cast<int16_t>(r), static_cast<int16_t>(c), static_cast<int16_t>(r),
                          static_cast<int16_t>(c)});
  }
  std::string render() {
    std::string out;
    screen.render(out);
    return out;
  }
};

TEST_F(TerminalScreenTest, OnlyChangedCellsAreSent) {
  screen.write(grid.data(), kCols, CellRect{0, 0, kRows - 1, kCols - 1});
  std::string first = render();  // the terminal's contents are unknown: all cells go out
  EXPECT_EQ(first, "\x1b[1;1H\x1b[37;40m" + std::string(10, ' ') + "\x1b[2;1H" +
                       std::string(10, ' ') + "\x1b[3;1H" + std::string(10, ' ') + "\x1b[4;1H" +
                       std::string(10, ' ') + "\x1b[5;1H" + std::string(10, ' ') +
                       "\x1b[0m\x1b[1;1H");
  screen.write(grid.data(), kCols, CellRect{0, 0, kRows - 1, kCols - 1});
  EXPECT_EQ(render(), "");  // written again unchanged: nothing

  put(2, 4, 0xC9, 0x4F);
  put(2, 5, 0xCD, 0x4F);
  put(2, 7, 'x', 0x4F);
  // Changed cells only; the visible cursor goes back to its place afterwards.
  EXPECT_EQ(render(), "\x1b[3;5H\x1b[97;41m╔═\x1b[3;8Hx\x1b[0m\x1b[1;1H");
}

TEST_F(TerminalScreenTest, AttributesBecomeTheSixteenColours) {
  struct Case {
    uint8_t attr;
    const char* sgr;
  } cases[] = {
      {0x07, "\x1b[37;40m"}, {0x0F, "\x1b[97;40m"},  {0x4F, "\x1b[97;41m"},  {0x1E, "\x1b[93;44m"},
      {0x70, "\x1b[30;47m"}, {0x80, "\x1b[30;100m"}, {0x21, "\x1b[34;42m"},  {0x53, "\x1b[36;45m"},
      {0x65, "\x1b[35;43m"}, {0x36, "\x1b[33;46m"},  {0xFF, "\x1b[97;107m"}, {0x0C, "\x1b[91;40m"},
  };
  for (const Case& c : cases) {
    std::string out;
    TerminalScreen::appendColors(out, c.attr);
    EXPECT_EQ(out, c.sgr) << int(c.attr);
  }
}

TEST_F(TerminalScreenTest, NoDataByteReachesTheTerminalAsAControl) {
  for (int b = 0; b < 32; ++b) put(b / kCols, b % kCols, static_cast<uint8_t>(b), 0x07);
  put(3, 2, 0x7F, 0x07);
  put(3, 3, 0x9B, 0x07);  // a C1 control in Latin-1, a letter in code page 852
  std::string out = render();
  // Strip our own sequences; what is left are the glyphs.
  std::string glyphs;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\x1b') {
      while (i < out.size() &&
             !((out[i] >= 'A' && out[i] <= 'Z') || (out[i] >= 'a' && out[i] <= 'z')))
        ++i;
      continue;
    }
    glyphs += out[i];
  }
  EXPECT_EQ(glyphs, " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼⌂Ť");
  for (unsigned char ch : glyphs) EXPECT_TRUE(ch >= 0x20) << int(ch);
}

TEST_F(TerminalScreenTest, CursorShapeVisibilityAndPosition) {
  screen.setCursorShape(13, false);
  EXPECT_EQ(render(), "\x1b[?25l");
  screen.setCursorPosition(2, 3);
  EXPECT_EQ(render(), "");  // a hidden cursor is not moved
  screen.setCursorShape(99, true);
  EXPECT_EQ(render(), "\x1b[1 q\x1b[?25h\x1b[3;4H");
  put(0, 0, 'a', 0x07);
  EXPECT_EQ(render(), "\x1b[1;1H\x1b[37;40ma\x1b[0m\x1b[3;4H");  // back where it belongs
  EXPECT_EQ(screen.restoreSequence(), "\x1b[0m\x1b[0 q\x1b[?25h\x1b[3;4H");
}

TEST_F(TerminalScreenTest, InvalidateSendsEverythingAgain) {
  put(1, 1, 'q', 0x07);
  render();
  EXPECT_EQ(render(), "");
  screen.invalidate();
  std::string again = render();
  EXPECT_NE(again.find('q'), std::string::npos);
  EXPECT_NE(again.find("\x1b[?25h"), std::string::npos);
}

}  // namespace
}  // namespace przelicz
