// A console in memory for tests: a cell grid, cursor and size that a test reads, and input
// events (keys with virtual key, character, modifiers, repeat count, up or down; mouse
// events; the break event) that a test scripts. Nothing waits: with the fake clock, every
// wait of the screen layer runs instantly.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace przelicz {

class MemoryConsole final : public Console {
 public:
  // A console of `rows` x `cols` cells, all blank in light grey on black.
  explicit MemoryConsole(int16_t rows = 25, int16_t cols = 80);

  // --- what a test arranges before the console set-up ---
  bool outputAvailable = true;  // false: no console output can be opened
  // false: the error output goes to a file or a pipe, not to this console's screen
  bool errorOutputOnScreen = true;
  bool inputAvailable = true;  // false: standard input is not a console
  CellRect window;             // the visible part; the whole buffer unless changed
  int16_t cursorRow = 0, cursorCol = 0;

  // --- what a test reads ---
  std::vector<ConsoleCell> cells;  // rows x cols, row by row
  int16_t rows, cols;
  int cursorSize = 25;
  bool cursorVisible = true;
  bool outputOpen = false, inputOpen = false;
  bool breakHandlerInstalled = false;
  bool inputModeSet = false;
  ConsoleInputMode inputMode = ConsoleInputMode::KeysAndMouse;
  int cellWrites = 0;    // writeCells calls
  int cursorShapes = 0;  // setCursorShape calls
  int cursorMoves = 0;   // setCursorPosition calls
  int presents = 0;
  std::vector<CellRect> windowsSet;
  int bufferSizesSet = 0;

  const ConsoleCell& cell(int row, int col) const { return cells[row * cols + col]; }
  // The cells of `row` from `left` to `right` (-1: the last column) as UTF-8, each byte
  // shown as the terminal shows it (code page 852, box drawing, control glyphs).
  std::string text(int row, int left = 0, int right = -1) const;
  // The raw character bytes of the same cells.
  std::string bytes(int row, int left = 0, int right = -1) const;
  // The attribute bytes of the same cells, two upper-case hex digits per cell.
  std::string attributes(int row, int left = 0, int right = -1) const;
  // Rows `top` to `bottom`, columns `left` to `right` as text lines, then the same rows as
  // attribute lines: a whole-region picture for comparing in one assertion.
  std::string dump(int top, int left, int bottom, int right) const;

  // --- input a test scripts ---
  void keyDown(uint16_t virtualKey, uint8_t ch, uint32_t modifiers = 0, uint16_t repeat = 1,
               uint16_t scanCode = 0);
  void keyUp(uint16_t virtualKey, uint8_t ch, uint32_t modifiers = 0, uint16_t scanCode = 0);
  // A key-down event for each byte of `text`, as a keyboard reports printable characters.
  void typeText(std::string_view text);
  void mouse(int16_t row, int16_t col, uint32_t buttons, uint32_t flags = 0);
  void otherEvent();  // a focus or window event
  void breakEvent() { breakFlag = true; }
  void loseInput() { inputGone = true; }
  std::deque<ConsoleEvent> events;
  bool breakFlag = false;
  bool inputGone = false;

  // --- Console ---
  bool openOutput() override;
  void closeOutput() override;
  bool screenInfo(ConsoleScreenInfo& info) override;
  void setWindow(CellRect rect) override;
  void setBufferSize(int16_t rows, int16_t cols) override;
  void readCells(CellRect rect, ConsoleCell* dest, int destCols) override;
  void writeCells(const ConsoleCell* grid, int gridCols, CellRect rect) override;
  void setCursorShape(int sizePercent, bool visible) override;
  void setCursorPosition(int16_t row, int16_t col) override;
  void present() override { ++presents; }
  bool openInput() override;
  void setInputMode(ConsoleInputMode mode) override;
  void closeInput() override { inputOpen = false; }
  bool inputAlive() override { return inputOpen && !inputGone; }
  int pendingEvents() override;
  int readEvents(ConsoleEvent* out, int max) override;
  void installBreakHandler() override { breakHandlerInstalled = true; }
  void removeBreakHandler() override { breakHandlerInstalled = false; }
  bool takeBreak() override;
  std::string driverName() override { return "Console driver: memory"; }
  bool errorOutputIsConsole(int) override { return outputOpen && errorOutputOnScreen; }

 private:
  int lastColumn(int right) const { return right < 0 || right >= cols ? cols - 1 : right; }
};

}  // namespace przelicz
