/*
 * Plays the part of a terminal with a flat cell array and an event queue. The output setters
 * ignore calls until openOutput has succeeded; after that they record what the program asked for,
 * so that assertions can look at it. Input runs the other way: scripted key and mouse events queue
 * up in order, and readEvents hands them out once openInput has succeeded. The break flag stands
 * apart from that queue.
 */
#include "platform/memory/memory_console.h"

#include <cctype>
#include <cstdio>

#include "platform/console_code_page.h"

namespace przelicz {

// The window's edges are inclusive, hence the minus one: 25 x 80 gives a window from 0,0 to 24,79
// over 2000 cells.
MemoryConsole::MemoryConsole(int16_t rows, int16_t cols)
    : window{0, 0, static_cast<int16_t>(rows - 1), static_cast<int16_t>(cols - 1)},
      cells(static_cast<size_t>(rows) * cols),
      rows(rows),
      cols(cols) {}

std::string MemoryConsole::text(int row, int left, int right) const {
  std::string out;
  appendConsoleUtf8(out, bytes(row, left, right));
  return out;
}

std::string MemoryConsole::bytes(int row, int left, int right) const {
  std::string out;
  if (row < 0 || row >= rows) return out;
  // The right end is clamped to the grid, but `left` is used as given and must not be negative.
  for (int c = left; c <= lastColumn(right); ++c) out += static_cast<char>(cell(row, c).ch);
  return out;
}

std::string MemoryConsole::attributes(int row, int left, int right) const {
  std::string out;
  if (row < 0 || row >= rows) return out;
  // Room for two digits and the terminator; attribute 7 comes out as "07", so column c starts at
  // character 2 * (c - left).
  char hex[3];
  for (int c = left; c <= lastColumn(right); ++c) {
    std::snprintf(hex, sizeof hex, "%02X", cell(row, c).attr);
    out += hex;
  }
  return out;
}

std::string MemoryConsole::dump(int top, int left, int bottom, int right) const {
  std::string out;
  // A row outside the grid gives an empty line, so the line count stays fixed: rows 2 to 4 give
  // three text lines, then three attribute lines.
  for (int r = top; r <= bottom; ++r) out += text(r, left, right) + "\n";
  for (int r = top; r <= bottom; ++r) out += attributes(r, left, right) + "\n";
  return out;
}

void MemoryConsole::keyDown(uint16_t virtualKey, uint8_t ch, uint32_t modifiers, uint16_t repeat,
                            uint16_t scanCode) {
  ConsoleEvent e;
  e.type = ConsoleEvent::Type::Key;
  // The repeat count travels inside one event; the key is not queued several times.
  e.key = {true, repeat, virtualKey, scanCode, ch, modifiers};
  events.push_back(e);
}

void MemoryConsole::keyUp(uint16_t virtualKey, uint8_t ch, uint32_t modifiers, uint16_t scanCode) {
  ConsoleEvent e;
  e.type = ConsoleEvent::Type::Key;
  e.key = {false, 1, virtualKey, scanCode, ch, modifiers};
  events.push_back(e);
}

void MemoryConsole::typeText(std::string_view text) {
  for (unsigned char ch : text) {
    // Both 'a' and 'A' get the key code 'A', and only the second carries shift; '!' gets key code
    // 0 and is known by its character alone.
    uint16_t vk = std::isalnum(ch) ? static_cast<uint16_t>(std::toupper(ch)) : 0;
    if (ch == ' ') vk = ' ';
    keyDown(vk, ch, std::isupper(ch) ? uint32_t{kShiftPressed} : 0u);
  }
}

void MemoryConsole::mouse(int16_t row, int16_t col, uint32_t buttons, uint32_t flags) {
  ConsoleEvent e;
  e.type = ConsoleEvent::Type::Mouse;
  e.mouse = {row, col, buttons, flags, 0};
  events.push_back(e);
}

void MemoryConsole::otherEvent() { events.push_back(ConsoleEvent{}); }

bool MemoryConsole::openOutput() {
  outputOpen = outputAvailable;
  return outputOpen;
}

void MemoryConsole::closeOutput() { outputOpen = false; }

bool MemoryConsole::screenInfo(ConsoleScreenInfo& info) {
  if (!outputOpen) return false;
  info.rows = rows;
  info.cols = cols;
  info.cursorRow = cursorRow;
  info.cursorCol = cursorCol;
  info.window = window;
  return true;
}

void MemoryConsole::setWindow(CellRect rect) {
  if (!outputOpen) return;
  window = rect;
  windowsSet.push_back(rect);
}

void MemoryConsole::setBufferSize(int16_t newRows, int16_t newCols) {
  if (!outputOpen) return;
  ++bufferSizesSet;
  // The tests never change the size; a request for the size the buffer has is the one
  // the set-up and the release make.
  (void)newRows;
  (void)newCols;
}

void MemoryConsole::readCells(CellRect rect, ConsoleCell* dest, int destCols) {
  if (!outputOpen) return;
  for (int r = rect.top; r <= rect.bottom; ++r) {
    for (int c = rect.left; c <= rect.right; ++c) {
      if (r < 0 || r >= rows || c < 0 || c >= cols) continue;
      // `dest` starts at the rectangle's own corner: with top 2 and left 5, cell (3,7) lands at
      // destCols + 2. Places outside the grid keep what `dest` held.
      dest[(r - rect.top) * destCols + (c - rect.left)] = cell(r, c);
    }
  }
}

void MemoryConsole::writeCells(const ConsoleCell* grid, int gridCols, CellRect rect) {
  if (!outputOpen) return;
  ++cellWrites;
  for (int r = rect.top; r <= rect.bottom; ++r) {
    for (int c = rect.left; c <= rect.right; ++c) {
      if (r < 0 || r >= rows || c < 0 || c >= cols) continue;
      // Unlike in readCells, `grid` is indexed by screen position, so it must cover the screen
      // from 0,0: with 80 columns, cell (3,7) comes from index 247.
      cells[r * cols + c] = grid[r * gridCols + c];
    }
  }
}

void MemoryConsole::setCursorShape(int sizePercent, bool visible) {
  if (!outputOpen) return;
  ++cursorShapes;
  cursorSize = sizePercent;
  cursorVisible = visible;
}

void MemoryConsole::setCursorPosition(int16_t row, int16_t col) {
  if (!outputOpen) return;
  ++cursorMoves;
  cursorRow = row;
  cursorCol = col;
}

bool MemoryConsole::openInput() {
  inputOpen = inputAvailable;
  return inputOpen;
}

void MemoryConsole::setInputMode(ConsoleInputMode mode) {
  // The mode is recorded even when input is not open.
  inputModeSet = true;
  inputMode = mode;
}

// Closing the input hides the queued events without dropping them.
int MemoryConsole::pendingEvents() { return inputOpen ? static_cast<int>(events.size()) : 0; }

int MemoryConsole::readEvents(ConsoleEvent* out, int max) {
  if (!inputOpen) return 0;
  int n = 0;
  // Events beyond `max` wait for the next call: five queued and a `max` of 3 give 3, then 2.
  while (n < max && !events.empty()) {
    out[n++] = events.front();
    events.pop_front();
  }
  return n;
}

bool MemoryConsole::takeBreak() {
  // Reading clears the flag, so several breaks before one call count as one.
  bool was = breakFlag;
  breakFlag = false;
  return was;
}

}  // namespace przelicz
