// Clearing and scrolling regions (SCROLL), and saving and restoring them (SAVESCREEN,
// RESTSCREEN).
#pragma once

#include <string>

#include "core/value.h"
#include "platform/console.h"
#include "screen/screen_context.h"

namespace przelicz {

// SCROLL([top], [left], [bottom], [right], [rows], [columns]): top and left default to 0
// and are held to the screen; a numeric bottom smaller than the top (or right smaller than
// left) does nothing, otherwise it is cut to the screen; a missing one is the last row
// (column). With no rows and columns to scroll the region is cleared to spaces in the
// drawing colour; a positive count moves the contents up (left), a negative one down
// (right), and the rows and columns moved in are blank. The output position and the cursor
// stay as they were.
void SCROLL(ScreenRef screen, const Value& top = Value(), const Value& left = Value(),
            const Value& bottom = Value(), const Value& right = Value(),
            const Value& rows = Value(), const Value& cols = Value());

// SAVESCREEN([top], [left], [bottom], [right]): the cells of the region as character and
// attribute byte pairs, row by row. A missing or non-numeric top (left) is 0, bottom
// (right) the last row (column); each is held to the screen, and a reversed pair is
// swapped.
std::string SAVESCREEN(ScreenRef screen, const Value& top = Value(), const Value& left = Value(),
                       const Value& bottom = Value(), const Value& right = Value());

// RESTSCREEN([top], [left], [bottom], [right], saved): writes the region back from a text
// that SAVESCREEN gave for the same region; the region is read as SAVESCREEN reads it. Only
// a text is restored; extra bytes are ignored and a short text restores only the cells it
// covers. The output position and the cursor stay as they were.
void RESTSCREEN(ScreenRef screen, const Value& top, const Value& left, const Value& bottom,
                const Value& right, const Value& saved);

// Scrolls `region` (already on the screen) by `rows` and `cols` as SCROLL does, in one
// display batch; both 0 clears it.
void scrollRegion(ScreenRef screen, CellRect region, int rows, int cols);

}  // namespace przelicz
