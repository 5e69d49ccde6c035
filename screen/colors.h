// The colour setting as the program's routines reach it, and the screen size.
#pragma once

#include <string>

#include "core/value.h"
#include "screen/screen_context.h"

namespace przelicz {

// SETCOLOR([specification]): returns the text form of the whole colour table as it was
// before the call (and writes it into the colour text of the settings); a text argument is
// then applied as a colour specification. Any other argument only reads.
std::string SETCOLOR(ScreenRef screen, const Value& colorText = Value());

// ISCOLOR(): the console is a colour display; always true.
bool ISCOLOR(ScreenRef screen);

// MAXROW(), MAXCOL(): the last row and column of the screen. A screen without cells (no
// console output) gives 0 for both.
int MAXROW(ScreenRef screen);
int MAXCOL(ScreenRef screen);

// The attribute byte that drawing uses now.
uint8_t drawingAttribute(ScreenRef screen);

// For the optional colour argument of DEVOUT and DISPBOX: a text argument is applied for the
// life of the object, then the text form noted before is applied again (which also sets the
// drawing index back to the standard colour). Other arguments change nothing.
class ColorOverride {
 public:
  ColorOverride(ScreenRef screen, const Value& colorText);
  ~ColorOverride();
  ColorOverride(const ColorOverride&) = delete;
  ColorOverride& operator=(const ColorOverride&) = delete;

 private:
  ScreenRef screen_;
  bool active_ = false;
  std::string saved_;
};

}  // namespace przelicz
