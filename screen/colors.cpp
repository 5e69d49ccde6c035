/*
 * Gives the routines access to the colour table in the process's screen state and to the last row
 * and column of the screen. SETCOLOR changes the table until the next change, while a
 * ColorOverride notes the text form, applies another specification and applies the noted one again
 * in its destructor.
 */
#include "screen/colors.h"

#include "core/process.h"
#include "screen/screen_state.h"

namespace przelicz {

std::string SETCOLOR(Process& proc, const Value& colorText) {
  ScreenState& s = screenState(proc);
  // Must be taken before apply, which changes the table in place.
  std::string before = s.colors.textForm();
  s.colorText = before.substr(0, 63);
  if (colorText.isText()) s.colors.apply(colorText.asText());
  return before;
}

bool ISCOLOR(Process&) { return true; }

int MAXROW(Process& proc) {
  int rows = screenState(proc).buffer.rows();
  return rows > 0 ? rows - 1 : 0;
}

int MAXCOL(Process& proc) {
  int cols = screenState(proc).buffer.cols();
  return cols > 0 ? cols - 1 : 0;
}

uint8_t drawingAttribute(Process& proc) { return screenState(proc).colors.drawingAttribute(); }

ColorOverride::ColorOverride(Process& proc, const Value& colorText) : proc_(proc) {
  if (!colorText.isText()) return;
  saved_ = screenState(proc).colors.textForm();
  screenState(proc).colors.apply(colorText.asText());
  active_ = true;
}

ColorOverride::~ColorOverride() {
  if (active_) screenState(proc_).colors.apply(saved_);
}

}  // namespace przelicz
