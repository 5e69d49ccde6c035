/*
 * Keeps the output position and the console cursor in step. SETPOS adjusts a requested place and
 * hands it to setOutputPosition, which stores it and moves, shows or hides the cursor. While the
 * off-screen flag is clear, ROW and COL reload the stored pair from the buffer's cursor; while it
 * is set, the stored pair itself is the answer.
 */
#include "screen/position.h"

#include <algorithm>

#include "screen/argument_values.h"
#include "screen/colors.h"
#include "screen/screen_context.h"
#include "screen/screen_state.h"

namespace przelicz {

namespace {

bool screenHasSize(ScreenRef screen) {
  return screen->state().buffer.rows() > 0 && screen->state().buffer.cols() > 0;
}

int16_t clamp16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

}  // namespace

bool positionOnScreen(ScreenRef screen, int row, int col) {
  if (!screenHasSize(screen)) return true;
  return row >= 0 && col >= 0 && row <= MAXROW(screen) && col <= MAXCOL(screen);
}

void setOutputPosition(ScreenRef screen, int row, int col) {
  ScreenState& s = screen->state();
  Console& console = screen->console();
  if (positionOnScreen(screen, row, col)) {
    s.buffer.setCursorPosition(console, row, col);
    if (s.output.offScreen) {
      s.buffer.setCursorStyle(console, s.output.cursorStyle);
      s.output.offScreen = false;
    }
  } else {
    // Only the buffer is told 0; output.cursorStyle keeps the chosen style, so the next on-screen
    // position can bring it back.
    s.buffer.setCursorStyle(console, 0);
    s.output.offScreen = true;
  }
  // Callers other than SETPOS may pass any int, so a far position saturates: 40000 is stored as
  // 32767.
  s.output.row = clamp16(row);
  s.output.col = clamp16(col);
}

void SETPOS(ScreenRef screen, const Value& rowArg, const Value& colArg) {
  if (!rowArg.isNumeric() || !colArg.isNumeric()) return;
  int row = screenCoordinate(rowArg);
  int col = screenCoordinate(colArg);
  if (screenHasSize(screen)) {
    const int maxRow = MAXROW(screen), maxCol = MAXCOL(screen);
    if (row < 0) row = 0;
    // The division rounds up: with 80 columns, column -1 gives (1 + 79) / 80 = 1 wrap and column
    // 79, and -81 gives 2 wraps and again column 79.
    if (col < 0) {
      // Each wrap of the column goes one row up, as far as row 0.
      int wraps = (-col + maxCol) / (maxCol + 1);
      col += wraps * (maxCol + 1);
      row = std::max(row - wraps, 0);
    }
    row = std::min(row, maxRow + 1);
    col = std::min(col, maxCol + 1);
  }
  setOutputPosition(screen, row, col);
}

void DEVPOS(ScreenRef screen, const Value& row, const Value& col) {
  // No routine can open a printer file, so the output device is always the screen.
  SETPOS(screen, row, col);
}

int ROW(ScreenRef screen) {
  ScreenState& s = screen->state();
  if (!s.output.offScreen) {
    s.output.row = s.buffer.cursorRow();
    s.output.col = s.buffer.cursorCol();
  }
  return s.output.row;
}

int COL(ScreenRef screen) {
  ScreenState& s = screen->state();
  if (!s.output.offScreen) {
    s.output.row = s.buffer.cursorRow();
    s.output.col = s.buffer.cursorCol();
  }
  return s.output.col;
}

int SETCURSOR(ScreenRef screen, const Value& style) {
  ScreenState& s = screen->state();
  int before = s.output.cursorStyle;
  if (style.isNumeric()) {
    int64_t v = style.asInt64();
    if (v >= 0 && v <= 4) {
      s.output.cursorStyle = static_cast<int>(v);
      // Off screen the style is only remembered; setOutputPosition shows it on the return.
      if (!s.output.offScreen) s.buffer.setCursorStyle(screen->console(), s.output.cursorStyle);
    }
  }
  return before;
}

}  // namespace przelicz
