// The break and close events of the Windows console. The system calls the handler on a
// thread of its own; it only raises a flag that the program's thread takes at its next key
// read.
#pragma once

#include <cstdint>

namespace przelicz::console_control {

// Installs and removes the handler (SetConsoleCtrlHandler). Removing it gives the events
// back to the system's default.
void install();
void remove();

// The handler itself: Ctrl+Break and the console's close event raise the flag and count as
// handled (true); every other event (Ctrl+C, logoff, shutdown) goes on to the system's
// default (false).
bool onControlEvent(uint32_t event);

// True once after each break or close event since the last call.
bool takeBreak();

}  // namespace przelicz::console_control
