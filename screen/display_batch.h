// Display batches as the routines reach them: whatever is drawn between DISPBEGIN and the
// matching DISPEND reaches the console in one write at the end.
#pragma once

#include "screen/screen_context.h"

namespace przelicz {

// DISPBEGIN(): opens a display batch (they nest).
void DISPBEGIN(ScreenRef screen);
// DISPEND(): closes the innermost open batch, if any; at depth 0 the screen is brought up
// to date.
void DISPEND(ScreenRef screen);
// DISPCOUNT(): the number of open batches.
int DISPCOUNT(ScreenRef screen);

}  // namespace przelicz
