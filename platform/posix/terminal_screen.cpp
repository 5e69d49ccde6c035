/*
 * Keeps a cell grid and produces the escape sequences that bring a terminal into line with it.
 * write stores cells in the back grid and marks them; render compares the marked ones with the
 * front grid, appends bytes for those that differ and records them as shown. Cursor settings work
 * the same way: the setters note what is wanted and render sends it. The caller must pass the
 * bytes of each render on to the terminal, because the front grid is updated as if they had
 * arrived.
 */
#include "platform/posix/terminal_screen.h"

#include <algorithm>
#include <cstdio>

#include "platform/console_code_page.h"

namespace przelicz {

namespace {

// Grid positions count from 0, terminal positions from 1: row 0, column 5 gives "1;6H".
void appendMove(std::string& out, int row, int col) {
  char buf[24];
  int n = std::snprintf(buf, sizeof buf, "\x1b[%d;%dH", row + 1, col + 1);
  out.append(buf, static_cast<size_t>(n));
}

// The ANSI colour number of a console colour number (blue, green, red bits swapped).
int ansiColor(int c) { return ((c & 1) << 2) | (c & 2) | ((c & 4) >> 2); }

// Cursor sizes as DECSCUSR shapes: thin cursors as a blinking underline, larger ones as a
// blinking block (a terminal has no half-height cursor).
int shapeForSize(int sizePercent) { return sizePercent <= 25 ? 3 : 1; }

}  // namespace

void TerminalScreen::appendColors(std::string& out, uint8_t attr) {
  const int fg = attr & 0x0F, bg = (attr >> 4) & 0x0F;
  char buf[16];
  // Attribute 0x1E has foreground 14 and background 1, that is bright yellow on blue: 90 + 3 and
  // 40 + 4, so "93;44m".
  int n = std::snprintf(buf, sizeof buf, "\x1b[%d;%dm", (fg & 8 ? 90 : 30) + ansiColor(fg & 7),
                        (bg & 8 ? 100 : 40) + ansiColor(bg & 7));
  out.append(buf, static_cast<size_t>(n));
}

// Drops the old contents and also resets the visible size to the grid's, so setVisibleSize has to
// come after it.
void TerminalScreen::resize(int rows, int cols) {
  rows_ = std::max(rows, 0);
  cols_ = std::max(cols, 0);
  visibleRows_ = rows_;
  visibleCols_ = cols_;
  const size_t n = static_cast<size_t>(rows_) * cols_;
  back_.assign(n, ConsoleCell{});
  front_.assign(n, ConsoleCell{});
  known_.assign(n, 0);
  written_.assign(n, 0);
  dirtyTop_ = 0;
  // A bottom above the top means that no row is dirty.
  dirtyBottom_ = -1;
}

void TerminalScreen::setVisibleSize(int rows, int cols) {
  visibleRows_ = std::max(rows, 0);
  visibleCols_ = std::max(cols, 0);
}

void TerminalScreen::write(const ConsoleCell* grid, int gridCols, CellRect rect) {
  const int top = std::max<int>(rect.top, 0), bottom = std::min<int>(rect.bottom, rows_ - 1);
  const int left = std::max<int>(rect.left, 0), right = std::min<int>(rect.right, cols_ - 1);
  if (top > bottom || left > right) return;
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      // The source uses the same screen coordinates as this grid, but its own row width.
      back_[r * cols_ + c] = grid[r * gridCols + c];
      written_[r * cols_ + c] = 1;
    }
  }
  if (dirtyTop_ > dirtyBottom_) {
    dirtyTop_ = top;
    dirtyBottom_ = bottom;
  } else {
    // The range is one span: rows 2 to 3 and then row 10 give 2 to 10. The written_ marks let
    // render pass over the rows between.
    dirtyTop_ = std::min(dirtyTop_, top);
    dirtyBottom_ = std::max(dirtyBottom_, bottom);
  }
}

void TerminalScreen::read(CellRect rect, ConsoleCell* dest, int destCols) const {
  for (int r = rect.top; r <= rect.bottom; ++r) {
    for (int c = rect.left; c <= rect.right; ++c) {
      // Cells outside the grid leave their places in dest as they were.
      if (r < 0 || r >= rows_ || c < 0 || c >= cols_) continue;
      dest[(r - rect.top) * destCols + (c - rect.left)] = back_[r * cols_ + c];
    }
  }
}

void TerminalScreen::setCursorShape(int sizePercent, bool visible) {
  wantVisible_ = visible;
  wantShape_ = shapeForSize(sizePercent);
}

void TerminalScreen::setCursorPosition(int row, int col) {
  cursorRow_ = row;
  cursorCol_ = col;
  cursorMoved_ = true;
}

void TerminalScreen::invalidate() {
  // Everything drawn so far is drawn again; cells never drawn stay as the terminal has them.
  for (size_t i = 0; i < known_.size(); ++i) {
    if (known_[i]) written_[i] = 1;
    known_[i] = 0;
  }
  dirtyTop_ = 0;
  dirtyBottom_ = rows_ - 1;
  cursorStateUnknown_ = true;
  cursorMoved_ = true;
}

void TerminalScreen::render(std::string& out) {
  int atRow = -1, atCol = -1;  // where the terminal cursor is after our output; -1 unknown
  int colors = -1;             // the attribute the terminal draws in now; -1 unknown
  bool drew = false;
  const int lastRow = std::min(dirtyBottom_, visibleRows_ - 1);
  const int shownCols = std::min(cols_, visibleCols_);
  for (int r = dirtyTop_; r <= lastRow; ++r) {
    for (int c = 0; c < shownCols; ++c) {
      const size_t i = static_cast<size_t>(r) * cols_ + c;
      if (!written_[i]) continue;
      // Cleared only for cells that are visible; those outside keep the mark and are sent after
      // invalidate() makes their rows dirty again.
      written_[i] = 0;
      if (known_[i] && front_[i] == back_[i]) continue;
      // Neighbouring changed cells share one move, since each glyph advances the cursor: columns
      // 5, 6 and 7 need a move only before 5.
      if (r != atRow || c != atCol) appendMove(out, r, c);
      if (back_[i].attr != colors) {
        appendColors(out, back_[i].attr);
        colors = back_[i].attr;
      }
      out += consoleGlyphUtf8(back_[i].ch);
      front_[i] = back_[i];
      known_[i] = 1;
      atRow = r;
      // After the last column the terminal waits to wrap; the next cell needs a move.
      atCol = c + 1 < visibleCols_ ? c + 1 : -1;
      drew = true;
    }
  }
  dirtyTop_ = 0;
  dirtyBottom_ = -1;
  if (colors >= 0) out += "\x1b[0m";

  // A shape chosen while the cursor is hidden waits until it is shown. Shape 0 means none was
  // chosen, so the terminal's own stays.
  if (wantVisible_ && (wantShape_ != shownShape_ || cursorStateUnknown_) && wantShape_ != 0) {
    out += "\x1b[";
    out += static_cast<char>('0' + wantShape_);
    out += " q";
    shownShape_ = wantShape_;
    shapeSent_ = true;
  }
  if (wantVisible_ != shownVisible_ || cursorStateUnknown_) {
    out += wantVisible_ ? "\x1b[?25h" : "\x1b[?25l";
    shownVisible_ = wantVisible_;
  }
  cursorStateUnknown_ = false;
  // Drawing leaves the cursor behind the last glyph, so it is put back even if its position did
  // not change. A move made while it is hidden stays pending.
  if (wantVisible_ && (drew || cursorMoved_)) {
    appendMove(out, std::clamp(cursorRow_, 0, std::max(visibleRows_ - 1, 0)),
               std::clamp(cursorCol_, 0, std::max(visibleCols_ - 1, 0)));
    cursorMoved_ = false;
  }
}

std::string TerminalScreen::restoreSequence() const {
  std::string out = "\x1b[0m";
  if (shapeSent_) out += "\x1b[0 q";
  out += "\x1b[?25h";
  // Clamped to both grid and terminal, which may differ in size; the inner max keeps the upper
  // bound at 0 when either is empty.
  appendMove(out, std::clamp(cursorRow_, 0, std::max(std::min(rows_, visibleRows_) - 1, 0)),
             std::clamp(cursorCol_, 0, std::max(std::min(cols_, visibleCols_) - 1, 0)));
  return out;
}

}  // namespace przelicz
