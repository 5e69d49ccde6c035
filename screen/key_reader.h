// Reading one key from the console: the break flag, the batch of console events, held keys
// that repeat, mouse events under the event mask, and characters entered as Alt + their
// number on the keypad.
#pragma once

#include "screen/screen_context.h"

namespace przelicz {

// Reads at most one console event and returns its key code: 256 when the break flag was
// set, the translated code of a key press, a mouse code (1001 to 1007) when `mask` asks for
// mouse events, otherwise 0. Never waits.
int readConsoleKey(ScreenRef screen, int mask);

}  // namespace przelicz
