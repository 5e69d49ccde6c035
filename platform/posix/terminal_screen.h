// The cell grid of a terminal and what it takes to show it: the grid the program wrote
// (back) against what the terminal shows (front), so that only changed cells are sent.
// Pure logic, no I/O: render() gives the bytes for one write.
#pragma once

#include <string>
#include <vector>

#include "platform/console.h"

namespace przelicz {

class TerminalScreen {
 public:
  // A grid of rows x cols blank cells (light grey on black). The terminal's contents are
  // unknown: every cell is sent the first time it is written.
  void resize(int rows, int cols);
  int rows() const { return rows_; }
  int cols() const { return cols_; }

  // The size the terminal has now, which may differ from the grid's after a resize. Nothing
  // is sent for cells outside it (a write there would wrap and scroll the terminal); they
  // are sent once they are inside again. Call invalidate() after it, since a terminal that
  // changes size moves or drops what it shows.
  void setVisibleSize(int rows, int cols);

  // Copies cells of `rect` from `grid` (gridCols wide, whole-screen coordinates).
  void write(const ConsoleCell* grid, int gridCols, CellRect rect);
  // Copies cells of `rect` into `dest` (destCols wide, rect's top-left at dest[0]).
  void read(CellRect rect, ConsoleCell* dest, int destCols) const;

  void setCursorShape(int sizePercent, bool visible);
  void setCursorPosition(int row, int col);
  int cursorRow() const { return cursorRow_; }
  int cursorCol() const { return cursorCol_; }
  bool cursorShapeChanged() const { return shapeSent_; }

  // Forgets what the terminal shows (after it was resized or the process resumed): the
  // next render sends every cell and the cursor state again.
  void invalidate();

  // Appends to `out` the bytes that make the terminal show the grid and the cursor: changed
  // cells inside the visible size (cursor moves, SGR colours, UTF-8 glyphs), then the cursor shape,
  // visibility and position. Colours are reset at the end, so text that others write to the
  // terminal comes out plain.
  void render(std::string& out);

  // The bytes that give the terminal back its own cursor and colours, with the cursor at
  // the console cursor position.
  std::string restoreSequence() const;

  // Appends the SGR sequence of an attribute byte: the 16 colours, foreground intensity as
  // the bright foreground, background intensity ("blink") as the bright background.
  static void appendColors(std::string& out, uint8_t attr);

 private:
  int rows_ = 0, cols_ = 0;
  int visibleRows_ = 0, visibleCols_ = 0;
  std::vector<ConsoleCell> back_, front_;
  std::vector<uint8_t> known_;    // front_ cell is what the terminal shows
  std::vector<uint8_t> written_;  // back_ cell was written since the last render
  int dirtyTop_ = 0, dirtyBottom_ = -1;

  bool wantVisible_ = true, shownVisible_ = true;
  int wantShape_ = 0, shownShape_ = 0;  // DECSCUSR numbers; 0 is the terminal's default
  bool shapeSent_ = false, cursorStateUnknown_ = false;
  int cursorRow_ = 0, cursorCol_ = 0;
  bool cursorMoved_ = false;
};

}  // namespace przelicz
