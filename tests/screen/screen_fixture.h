// A screen's world without a process (TestScreenContext): the memory console and fake clock,
// settings, call frames and the console state, error handling that answers as the recording
// handler does, and ways to look at what reached the console. The drawing, the colours, SET
// and the key waits are tested over it; what the process adds (its quit request and exit code
// on a cancel or a termination signal, the emergency hooks, the start-up switches) is tested
// over a process.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/call_frames.h"
#include "core/error_record.h"
#include "core/settings.h"
#include "platform/memory/memory_platform.h"
#include "screen/screen.h"
#include "screen/screen_context.h"
#include "screen/screen_state.h"
#include "tests/support/process_fixture.h"

namespace przelicz {

inline Value longInteger(int64_t v) { return Value::longInteger(v); }
inline Value txt(std::string_view s) { return Value::text(s); }

namespace testing {

// The platform's console and clock, and settings, frames and a console state of its own. The
// error output goes to the memory system's; no termination signal ever reaches it.
class TestScreenContext final : public ScreenContext {
 public:
  TestScreenContext(MemoryPlatform& mem, RecordingHandler& handler)
      : ScreenContext(settings_, mem.console, mem.clock, frames_, state_),
        mem_(mem),
        handler_(handler) {}

  bool quit = false;
  bool mouse = true;
  std::vector<std::function<void()>> emergencyHooks;

  Value raiseSubstitutable(const ErrorSpec& raised) override {
    ErrorRecord record = makeError(raised);
    return handler_.raiseSubstitute(record);
  }
  bool quitRequested() const override { return quit; }
  void requestQuit() override { quit = true; }
  void pollTermination() override {}
  int errorOutput() const override { return -1; }
  void writeErrorOutput(std::string_view text) override { mem_.system.writeErrorOutput(-1, text); }
  bool mouseWanted() const override { return mouse; }
  bool infoWanted() const override { return false; }
  void addEmergencyHook(std::function<void()> hook) override {
    emergencyHooks.push_back(std::move(hook));
  }

 private:
  // The base class keeps references to these before they are made, and uses them only after.
  Settings settings_;
  CallFrames frames_;
  ScreenState state_;
  MemoryPlatform& mem_;
  RecordingHandler& handler_;
};

}  // namespace testing

class ScreenTest : public ::testing::Test {
 protected:
  // Gives the console `rows` x `cols` cells, each showing `fill`, and sets it up.
  void setUpConsole(int16_t rows = 25, int16_t cols = 80, char fill = '.') {
    mem.console = MemoryConsole(rows, cols);
    for (ConsoleCell& c : mem.console.cells) c = ConsoleCell{static_cast<uint8_t>(fill), 0x07};
    consoleSetup(screen);
  }
  void SetUp() override { setUpConsole(); }
  // No console test expects an error record.
  void TearDown() override { EXPECT_EQ(handler.codes(), std::vector<std::string>{}); }

  // Rows top..bottom, columns left..right of the console as text, one line per row.
  std::string picture(int top, int left, int bottom, int right) const {
    return testing::screenPicture(mem.console, top, left, bottom, right);
  }
  std::string row(int r) const { return mem.console.text(r); }
  std::pair<int, int> position() { return {ROW(screen), COL(screen)}; }

  testing::RecordingHandler handler;
  MemoryPlatform mem;
  testing::TestScreenContext screen{mem, handler};
};

}  // namespace przelicz
