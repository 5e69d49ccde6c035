// The translation of a console key event into a key code.
#pragma once

#include "platform/console.h"

namespace przelicz {

// The key code of a key-down event: special keys by their virtual key (F1 to F12, arrows,
// Ins, Del, Home, End, PgUp, PgDn, Backspace, Tab, Esc, Enter, the keypad operators),
// characters 32 to 127 by the character table, Ctrl with a control character by the row
// of the matching letter, other bytes as themselves. Alt, Ctrl and Shift choose the column;
// a column without a code falls back to the plain one. 0 when the event has no code (a
// modifier key alone).
int translateKey(const KeyEventRecord& key);

}  // namespace przelicz
