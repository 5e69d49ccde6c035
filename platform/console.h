// The console half of the seam: a grid of cells (one 8-bit character and one attribute byte
// each), a cursor, input events, and the break and close events.
//
// The model is the text console of a PC: the screen layer keeps its own copy of the cells and
// hands changed rectangles to the console; keys arrive as key events (virtual key, character
// byte, modifier state, repeat count) that the screen layer translates into key codes.
// Attribute bytes use the console's own layout: bits 0-2 foreground blue, green, red, bit 3
// foreground intensity, bits 4-6 background, bit 7 background intensity.
#pragma once

#include <cstdint>
#include <string>

namespace przelicz {

struct ConsoleCell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const ConsoleCell&) const = default;
};

// A rectangle of cells, all bounds inclusive, in absolute screen coordinates.
struct CellRect {
  int16_t top = 0, left = 0, bottom = -1, right = -1;
  bool empty() const { return top > bottom || left > right; }
  int height() const { return bottom - top + 1; }
  int width() const { return right - left + 1; }
};

struct ConsoleScreenInfo {
  int16_t rows = 0, cols = 0;  // the size of the whole screen buffer
  int16_t cursorRow = 0, cursorCol = 0;
  CellRect window;  // the visible part of the buffer
};

// Modifier state of a key or mouse event, bit for bit as the console reports it.
enum ConsoleModifier : uint32_t {
  kRightAltPressed = 0x0001,
  kLeftAltPressed = 0x0002,
  kRightCtrlPressed = 0x0004,
  kLeftCtrlPressed = 0x0008,
  kShiftPressed = 0x0010,
  kNumLockOn = 0x0020,
  kScrollLockOn = 0x0040,
  kCapsLockOn = 0x0080,
  kEnhancedKey = 0x0100,
};

// Virtual key codes of the keys the system tells apart, with the numbers the PC console
// gives them. Letters and digits have the code of their upper-case character ('A', '7').
enum VirtualKey : uint16_t {
  kVkBack = 8,
  kVkTab = 9,
  kVkClear = 12,  // keypad 5 without Num Lock
  kVkReturn = 13,
  kVkShift = 16,
  kVkControl = 17,
  kVkMenu = 18,  // either Alt key
  kVkEscape = 27,
  kVkSpace = 32,
  kVkPrior = 33,  // PgUp
  kVkNext = 34,   // PgDn
  kVkEnd = 35,
  kVkHome = 36,
  kVkLeft = 37,
  kVkUp = 38,
  kVkRight = 39,
  kVkDown = 40,
  kVkInsert = 45,
  kVkDelete = 46,
  kVkNumpad0 = 96,  // keypad digits 0 to 9 are 96 to 105
  kVkMultiply = 106,
  kVkAdd = 107,
  kVkSeparator = 108,
  kVkSubtract = 109,
  kVkDecimal = 110,
  kVkDivide = 111,
  kVkF1 = 112,  // F1 to F12 are 112 to 123
  kVkF11 = 122,
  kVkF12 = 123,
  kVkOemMinus = 189,  // the "-_" key
  kVkOem2 = 191,      // the "/?" key; flagged enhanced it is the keypad slash
  kVkOem5 = 220,      // the "\|" key
};

struct KeyEventRecord {
  bool keyDown = true;
  uint16_t repeatCount = 1;
  uint16_t virtualKey = 0;
  uint16_t scanCode = 0;
  uint8_t character = 0;  // the character byte, 0 for keys without one
  uint32_t modifiers = 0;
};

enum MouseButtonState : uint32_t { kLeftButtonDown = 0x1, kRightButtonDown = 0x2 };
enum MouseEventFlags : uint32_t { kMouseMoved = 0x1, kMouseDoubleClick = 0x2, kMouseWheeled = 0x4 };

struct MouseEventRecord {
  int16_t row = 0, col = 0;
  uint32_t buttons = 0;  // MouseButtonState bits held down after the event
  uint32_t flags = 0;    // MouseEventFlags; 0 for a press or a release
  uint32_t modifiers = 0;
};

struct ConsoleEvent {
  enum class Type : uint8_t { Key, Mouse, Other } type = Type::Other;
  KeyEventRecord key;
  MouseEventRecord mouse;
};

// How the console reads its input once the program has set it up.
enum class ConsoleInputMode : uint8_t {
  // Keys and mouse events as events; Ctrl+C is an ordinary key.
  KeysAndMouse,
  // No mouse events; the console keeps its own handling of Ctrl+C (it becomes the break).
  KeysOnly,
};

class Console {
 public:
  virtual ~Console() = default;

  // --- output ---

  // Opens the console output on its own, whatever standard output is redirected to.
  // Returns false when there is none; every output operation is then a no-op.
  virtual bool openOutput() = 0;
  // Closes what openOutput opened; the screen keeps what it shows.
  virtual void closeOutput() = 0;
  // Fills `info` with the buffer size, cursor position and visible window. False without
  // an open output.
  virtual bool screenInfo(ConsoleScreenInfo& info) = 0;
  // Moves the visible window (absolute coordinates) and sets the buffer size. Requests the
  // console cannot carry out are ignored.
  virtual void setWindow(CellRect window) = 0;
  virtual void setBufferSize(int16_t rows, int16_t cols) = 0;
  // Copies the cells of `rect` into `dest`, a grid `destCols` cells wide, with the rect's
  // top-left cell at dest[0]. Cells outside the buffer are left as they are.
  virtual void readCells(CellRect rect, ConsoleCell* dest, int destCols) = 0;
  // Writes the cells of `rect` from `grid`, a grid `gridCols` cells wide holding the whole
  // screen (cell (r, c) at grid[r * gridCols + c]). Cells outside the buffer are dropped.
  virtual void writeCells(const ConsoleCell* grid, int gridCols, CellRect rect) = 0;
  // Cursor size in percent of the cell height (1..100) and visibility.
  virtual void setCursorShape(int sizePercent, bool visible) = 0;
  virtual void setCursorPosition(int16_t row, int16_t col) = 0;
  // Makes everything written since the last call reach the screen, in one go where the
  // console buffers (a terminal); a no-op where every operation is immediate.
  virtual void present() = 0;

  // --- input ---

  // Takes standard input as the console input. False when it is missing or is not a
  // console: no key will ever arrive.
  virtual bool openInput() = 0;
  virtual void setInputMode(ConsoleInputMode mode) = 0;
  // Puts the input back as openInput found it, where the platform's shell does not do that
  // itself after a program ends; a no-op elsewhere.
  virtual void closeInput() = 0;
  // True while keys can still arrive (the input is open and has not gone away).
  virtual bool inputAlive() = 0;
  // The number of input events waiting; never blocks.
  virtual int pendingEvents() = 0;
  // Takes up to `max` waiting events into `out` and returns how many; never blocks.
  virtual int readEvents(ConsoleEvent* out, int max) = 0;

  // --- break and close events ---

  // Installs the handler for the break and close events of the console (Ctrl+Break, the
  // window closing); it only raises a flag that takeBreak reports. Removing it gives the
  // events back to the platform's default.
  virtual void installBreakHandler() = 0;
  virtual void removeBreakHandler() = 0;
  // True once after each break event since the last call.
  virtual bool takeBreak() = 0;

  // One line naming the console driver, for the start-up information switch.
  virtual std::string driverName() = 0;

  // Whether the error output `target` (-1 standard error, 0 standard output, n > 0 the
  // operating-system handle n, as SystemServices::writeErrorOutput takes it) is this
  // console's own screen, so that whatever is written there is seen among the cells. False
  // without an open output, and for a file, a pipe or another terminal.
  virtual bool errorOutputIsConsole(int target) = 0;
};

}  // namespace przelicz
