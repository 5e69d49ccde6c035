// Every test program started from one terminal under Windows shares its one console, so the
// tests that use it take turns, across processes, through a named mutex.
#pragma once

#include "platform/windows/win32_api.h"

namespace przelicz::testing {

class ConsoleTurn {
 public:
  ConsoleTurn() = default;
  ConsoleTurn(const ConsoleTurn&) = delete;
  ConsoleTurn& operator=(const ConsoleTurn&) = delete;
  // Gives the turn back (after the test has closed its console handles).
  ~ConsoleTurn() {
    if (mutex_) {
      ReleaseMutex(mutex_);
      CloseHandle(mutex_);
    }
  }
  // Waits up to a minute for the turn; false when it did not come.
  bool take() {
    mutex_ = CreateMutexA(nullptr, FALSE, "przelicz-console-tests");
    return mutex_ != nullptr && WaitForSingleObject(mutex_, 60000) != WAIT_TIMEOUT;
  }

 private:
  HANDLE mutex_ = nullptr;
};

}  // namespace przelicz::testing
