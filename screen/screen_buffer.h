// ScreenBuffer: the process's copy of the console screen, and how changes reach the console.
//
// Every write marks the cells it changed in the dirty rectangle and then flushes; a flush
// writes the dirty rectangle to the console in one operation, but only outside display
// batches, so that whatever a primitive draws inside a batch reaches the console at once
// when the batch ends. The cursor is kept here too: the requested style and position, and
// what was last sent, so that nothing is sent twice.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace przelicz {

// Cursor styles: 0 hidden, 1 underline (13 % of the cell), 2 half (50 %), 3 full (99 %),
// 4 two thirds (66 %).
constexpr int kCursorStyles = 5;
int cursorStyleSize(int style);

class ScreenBuffer {
 public:
  // Takes cell memory for `rows` x `cols` cells (blank, light grey on black) and puts the
  // cursor at (cursorRow, cursorCol) with style 1 requested and applied. Sizes below 1 give
  // a screen without cells.
  void create(int16_t rows, int16_t cols, int16_t cursorRow, int16_t cursorCol);
  // Frees the cell memory; afterwards the screen has no cells and nothing is flushed.
  void release();

  bool hasCells() const { return !cells_.empty(); }
  int16_t rows() const { return rows_; }
  int16_t cols() const { return cols_; }
  // The cell grid, row by row (for the console set-up, which reads the console into it).
  ConsoleCell* grid() { return cells_.data(); }
  // Needs 0 <= row < rows(), 0 <= col < cols().
  const ConsoleCell& cell(int row, int col) const { return cells_[row * cols_ + col]; }

  // Puts `text` at (row, col) in one attribute, continuing linearly into the following rows
  // and cut at the last cell of the screen. Nothing for an empty text or a start outside.
  void putText(Console& console, int row, int col, std::string_view text, uint8_t attr);
  // The same with `count` copies of one character.
  void fill(Console& console, int row, int col, uint8_t ch, int count, uint8_t attr);
  // One cell; ignored outside the screen.
  void putCell(Console& console, int row, int col, uint8_t ch, uint8_t attr);

  // Copies the cells of `rect` (cut to the screen) into `out` as character and attribute
  // byte pairs, row by row. `out` is laid out for the whole uncut rectangle and must hold
  // rect.height() * rect.width() * 2 bytes; pairs of cut cells are left as they are.
  void readRect(CellRect rect, std::string& out) const;
  // The reverse: writes the cells of `rect` (cut to the screen) from `data`, laid out for
  // the whole rectangle. Writing stops where `data` ends, so a short text restores only
  // the cells it covers. Nothing when the cut rectangle is empty.
  void writeRect(Console& console, CellRect rect, std::string_view data);

  // Display batches: while the depth is above 0 nothing but hiding the cursor reaches the
  // console. endBatch lowers a depth above 0 and flushes.
  void beginBatch() { ++batchDepth_; }
  void endBatch(Console& console);
  unsigned batchDepth() const { return batchDepth_; }

  // Moves the requested cursor position, then flushes.
  void setCursorPosition(Console& console, int row, int col);
  // Requests a cursor style (0 to 4; other values keep the style), then flushes.
  void setCursorStyle(Console& console, int style);
  int16_t cursorRow() const { return cursorRow_; }
  int16_t cursorCol() const { return cursorCol_; }

  // Sends what changed: the dirty rectangle and the cursor position at depth 0, the cursor
  // style at depth 0 or when it hides the cursor. Nothing without cell memory.
  void flush(Console& console);

 private:
  void markDirty(int top, int left, int bottom, int right);
  void clearDirty();

  std::vector<ConsoleCell> cells_;
  int16_t rows_ = 0, cols_ = 0;
  // Empty is top = rows, left = cols, bottom = 0, right = 0.
  int16_t dirtyTop_ = 0, dirtyLeft_ = 0, dirtyBottom_ = 0, dirtyRight_ = 0;
  unsigned batchDepth_ = 0;
  int16_t cursorRow_ = 0, cursorCol_ = 0;
  int16_t sentRow_ = 0, sentCol_ = 0;
  int requestedStyle_ = 1, appliedStyle_ = 1;
};

}  // namespace przelicz
