// A process over the memory platform with its console set up, and ways to look at what
// reached the console.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/memory/memory_platform.h"
#include "runtime/core/process.h"
#include "screen/screen.h"
#include "screen/screen_state.h"

namespace przelicz {

inline Value num(int64_t v) { return Value::longInteger(v); }
inline Value txt(std::string_view s) { return Value::text(s); }

class ScreenTest : public ::testing::Test {
 protected:
  MemoryPlatform mem;
  Process proc{mem.platform};

  // Gives the console `rows` x `cols` cells, each showing `fill`, and sets it up.
  void setUpConsole(int16_t rows = 25, int16_t cols = 80, char fill = '.') {
    mem.console = MemoryConsole(rows, cols);
    for (ConsoleCell& c : mem.console.cells) c = ConsoleCell{static_cast<uint8_t>(fill), 0x07};
    consoleSetup(proc);
  }
  void SetUp() override { setUpConsole(); }

  // Rows top..bottom, columns left..right of the console as text, one line per row.
  std::string picture(int top, int left, int bottom, int right) const {
    std::string out;
    for (int r = top; r <= bottom; ++r) out += mem.console.text(r, left, right) + "\n";
    return out;
  }
  std::string row(int r) const { return mem.console.text(r); }
  std::pair<int, int> position() { return {ROW(proc), COL(proc)}; }
};

}  // namespace przelicz
