// Key codes that INKEY returns, for the keys the routines and the error dialog test.
// Printable characters have their byte value (32 to 255); 0 means no key.
#pragma once

namespace przelicz {

enum KeyCode : int {
  kKeyNone = 0,
  kKeyCtrlC = 3,
  kKeyRight = 4,
  kKeyUp = 5,
  kKeyBackspace = 8,
  kKeyTab = 9,
  kKeyEnter = 13,
  kKeyLeft = 19,
  kKeyDown = 24,
  kKeyEsc = 27,
  kKeyF1 = 28,
  kKeySpace = 32,
  kKeyBreak = 256,  // Ctrl+Break or the console's close event, before the cancel decides
  kKeyAltEnter = 284,
  kKeyAltD = 288,
  kKeyAltC = 302,
  kKeyShiftTab = 271,
  kKeyShiftEnter = 434,
  // Mouse events, when the event mask asks for them.
  kMouseMove = 1001,
  kMouseLeftDown = 1002,
  kMouseLeftUp = 1003,
  kMouseRightDown = 1004,
  kMouseRightUp = 1005,
  kMouseLeftDouble = 1006,
  kMouseRightDouble = 1007,
};

// The event mask: which kinds of console event count as keys (a sum of these).
enum EventMask : int {
  kEventMouseMove = 1,
  kEventLeftDown = 2,
  kEventLeftUp = 4,
  kEventRightDown = 8,
  kEventRightUp = 16,
  kEventKeyboard = 128,
  kEventAll = 255,
};

}  // namespace przelicz
