#include "screen/colors.h"

#include "runtime/process.h"
#include "screen/screen_state.h"

namespace przelicz {

std::string SETCOLOR(Process& proc, const Value& colorText) {
  ScreenState& s = proc.screen();
  std::string before = s.colors.textForm();
  s.colorText = before.substr(0, 63);
  if (colorText.isText()) s.colors.apply(colorText.asText());
  return before;
}

bool ISCOLOR(Process&) { return true; }

int MAXROW(Process& proc) {
  int rows = proc.screen().buffer.rows();
  return rows > 0 ? rows - 1 : 0;
}

int MAXCOL(Process& proc) {
  int cols = proc.screen().buffer.cols();
  return cols > 0 ? cols - 1 : 0;
}

uint8_t drawingAttribute(Process& proc) { return proc.screen().colors.drawingAttribute(); }

ColorOverride::ColorOverride(Process& proc, const Value& colorText) : proc_(proc) {
  if (!colorText.isText()) return;
  saved_ = proc.screen().colors.textForm();
  proc.screen().colors.apply(colorText.asText());
  active_ = true;
}

ColorOverride::~ColorOverride() {
  if (active_) proc_.screen().colors.apply(saved_);
}

}  // namespace przelicz
