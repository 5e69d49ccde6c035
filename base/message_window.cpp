/*
 * Draws the message window in steps that the caller puts in order: save the region, frame it, set
 * the message colour, show the text and restore the region. The steps share no state but the
 * screen itself and the constant geometry in kMessageWindow; the saved region travels through the
 * caller as a Value.
 */
#include "base/message_window.h"

#include <cmath>

#include "core/process.h"
#include "screen/screen.h"

namespace przelicz {

namespace {

Value integer(int n) { return Value::integer(n); }

}  // namespace

Value saveMessageWindow(Process& proc) {
  return Value::text(SAVESCREEN(proc, integer(kMessageWindow.top), integer(kMessageWindow.left),
                                integer(kMessageWindow.savedBottom),
                                integer(kMessageWindow.right)));
}

// The corners must be the same as in saveMessageWindow, savedBottom included, or the saved cells
// would not fit the region.
void restoreMessageWindow(Process& proc, const Value& saved) {
  RESTSCREEN(proc, integer(kMessageWindow.top), integer(kMessageWindow.left),
             integer(kMessageWindow.savedBottom), integer(kMessageWindow.right), saved);
}

void frameMessageWindow(Process& proc, std::string_view frameColour) {
  SETCOLOR(proc, Value::text(""));
  SCROLL(proc, integer(kMessageWindow.top), integer(kMessageWindow.left),
         integer(kMessageWindow.bottom), integer(kMessageWindow.right));
  SETPOS(proc, integer(kMessageWindow.top), integer(kMessageWindow.left));
  // Set only after the clearing, so that the interior is not blanked in the frame's colour.
  SETCOLOR(proc, Value::text(std::string(frameColour)));
  DISPBOX(proc, integer(kMessageWindow.top), integer(kMessageWindow.left),
          integer(kMessageWindow.bottom), integer(kMessageWindow.right), integer(2));
}

// Dividing by 2.0 keeps the half that trunc then drops toward zero: length 16 gives 12.5, so 12 +
// 31 = column 43. A length above 41 is not cut: 43 gives -1 and column 30, on the frame itself.
int64_t messageWindowStart(int64_t length) {
  return static_cast<int64_t>(std::trunc((kMessageWindow.interiorWidth - length) / 2.0)) +
         kMessageWindow.interiorLeft;
}

void showInMessageWindow(Process& proc, const Value& text, int64_t length) {
  DEVPOS(proc, integer(kMessageWindow.messageRow), Value::longInteger(messageWindowStart(length)));
  DEVOUT(proc, text);
}

}  // namespace przelicz
