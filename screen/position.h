// The output position, the cursor that follows it, and the cursor style.
#pragma once

#include "core/value.h"
#include "screen/screen_context.h"

namespace przelicz {

// SETPOS(row, column): both must be numeric, otherwise nothing happens. On a screen with a
// size the position is adjusted first: a negative row becomes 0; a negative column wraps to
// the end of the row above (staying in row 0); beyond the screen it stops one row or one
// column past the last.
void SETPOS(ScreenRef screen, const Value& row, const Value& col);

// DEVPOS(row, column): as SETPOS; output always goes to the screen.
void DEVPOS(ScreenRef screen, const Value& row, const Value& col);

// ROW(), COL(): the output position (taken again from the console cursor while the position
// lies on the screen). An off-screen position is returned as it is stored.
int ROW(ScreenRef screen);
int COL(ScreenRef screen);

// SETCURSOR([style]): returns the style before the call. A number from 0 to 4 becomes the
// style and, while the output position lies on the screen, is shown at once (0 hides the
// cursor). Other values change nothing.
int SETCURSOR(ScreenRef screen, const Value& style = Value());

// Sets the output position to (row, col) as it is, with no adjustment. On the screen (or
// on a screen without a size) the console cursor moves there and a cursor hidden for an
// off-screen position comes back; off the screen the cursor is hidden.
void setOutputPosition(ScreenRef screen, int row, int col);

// True when the screen has cells and (row, col) lies on it, or when the screen has no size
// at all (nothing is shown then, but positions are kept as given).
bool positionOnScreen(ScreenRef screen, int row, int col);

}  // namespace przelicz
