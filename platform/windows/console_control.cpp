/*
 * Turns the console's break and close events into one process-wide flag, atomic because the
 * handler runs on another thread.
 */
#include "platform/windows/console_control.h"

#include <atomic>

#include "platform/windows/win32_api.h"

namespace przelicz::console_control {

namespace {

std::atomic<bool> gBreak{false};

BOOL WINAPI handler(DWORD event) { return onControlEvent(event) ? TRUE : FALSE; }

}  // namespace

void install() { SetConsoleCtrlHandler(handler, TRUE); }

void remove() { SetConsoleCtrlHandler(handler, FALSE); }

bool onControlEvent(uint32_t event) {
  if (event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return false;
  gBreak.store(true);
  return true;
}

// Reads and clears in one step; several events before a call count once.
bool takeBreak() { return gBreak.exchange(false); }

}  // namespace przelicz::console_control
