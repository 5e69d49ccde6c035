// A fresh process over the memory platform whose console is set up, as whatever draws on the
// screen or waits for keys needs: the message window, the error dialog, the whole run. Apart
// from process_fixture.h because it links the screen layer.
#pragma once

#include <cstdint>

#include "screen/console_setup.h"
#include "support/process_fixture.h"

namespace przelicz::testing {

class ConsoleProcessFixture : public ProcessFixture {
 protected:
  void SetUp() override { consoleSetup(proc); }
  void TearDown() override { consoleRelease(proc); }

  // The fake clock's time in milliseconds.
  uint64_t now() { return mem.clock.tickMs(); }

  // Whether the error output is the console's screen or beside it (a file, a pipe): the
  // console is set up again, since the set-up looks at it.
  void errorOutputOnScreen(bool onScreen) {
    consoleRelease(proc);
    mem.console.errorOutputOnScreen = onScreen;
    consoleSetup(proc);
  }
};

}  // namespace przelicz::testing
