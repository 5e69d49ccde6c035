// A process over the memory platform with its console set up, and ways to look at what
// reached the console.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "screen/screen.h"
#include "screen/screen_state.h"
#include "tests/support/process_fixture.h"

namespace przelicz {

inline Value longInteger(int64_t v) { return Value::longInteger(v); }
inline Value txt(std::string_view s) { return Value::text(s); }

class ScreenTest : public testing::ProcessFixture {
 protected:
  // Gives the console `rows` x `cols` cells, each showing `fill`, and sets it up.
  void setUpConsole(int16_t rows = 25, int16_t cols = 80, char fill = '.') {
    mem.console = MemoryConsole(rows, cols);
    for (ConsoleCell& c : mem.console.cells) c = ConsoleCell{static_cast<uint8_t>(fill), 0x07};
    consoleSetup(proc);
  }
  void SetUp() override { setUpConsole(); }
  // No console test expects an error record.
  void TearDown() override { EXPECT_EQ(codes(), std::vector<std::string>{}); }

  // Rows top..bottom, columns left..right of the console as text, one line per row.
  std::string picture(int top, int left, int bottom, int right) const {
    return testing::screenPicture(mem.console, top, left, bottom, right);
  }
  std::string row(int r) const { return mem.console.text(r); }
  std::pair<int, int> position() { return {ROW(proc), COL(proc)}; }
};

}  // namespace przelicz
