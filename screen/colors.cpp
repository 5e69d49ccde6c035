/*
 * Reads and changes the colour table held in the shared screen state, and derives the last row and
 * column from the size of the screen buffer.
 */
#include "screen/colors.h"

#include "screen/screen_context.h"
#include "screen/screen_state.h"

namespace przelicz {

std::string SETCOLOR(ScreenRef screen, const Value& colorText) {
  ScreenState& s = screen->state();
  std::string before = s.colors.textForm();
  s.colorText = before.substr(0, 63);
  if (colorText.isText()) s.colors.apply(colorText.asText());
  return before;
}

bool ISCOLOR(ScreenRef) { return true; }

int MAXROW(ScreenRef screen) {
  int rows = screen->state().buffer.rows();
  return rows > 0 ? rows - 1 : 0;
}

int MAXCOL(ScreenRef screen) {
  int cols = screen->state().buffer.cols();
  return cols > 0 ? cols - 1 : 0;
}

uint8_t drawingAttribute(ScreenRef screen) { return screen->state().colors.drawingAttribute(); }

ColorOverride::ColorOverride(ScreenRef screen, const Value& colorText) : screen_(screen) {
  if (!colorText.isText()) return;
  // Saved before the new colours are applied, because the destructor rebuilds the table from this
  // text; without a text argument active_ stays false and nothing is restored.
  saved_ = screen->state().colors.textForm();
  screen->state().colors.apply(colorText.asText());
  active_ = true;
}

ColorOverride::~ColorOverride() {
  if (active_) screen_->state().colors.apply(saved_);
}

}  // namespace przelicz
