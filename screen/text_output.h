// Text at the output position (DEVOUT) and text written like a teletype (QQOUT, QOUT).
#pragma once

#include <initializer_list>
#include <span>
#include <string>

#include "core/value.h"
#include "screen/screen_context.h"

namespace przelicz {

// DEVOUT(value, [colour specification], [row, column]): with a numeric row and column the
// position is set first as DEVPOS sets it; a text colour specification is used for this
// call only. The text is written at the output position and cut at the right edge of the
// screen (never continued on the next row); the position then moves right by the full length
// of the text. An empty text changes nothing; at an off-screen position nothing is written.
void DEVOUT(ScreenRef screen, const Value& value, const Value& color = Value(),
            const Value& row = Value(), const Value& col = Value());

// QQOUT(values...): writes each value in turn, one space between two, like a teletype:
// BEL is dropped, BS goes one column left (to the end of the row above at column 0), LF
// and CR LF start the next line, CR goes to column 0, and a byte written into the last
// column moves on to the next row. Going below the last row scrolls the whole screen up.
// Logical values are written as .T. and .F.
void QQOUT(ScreenRef screen, std::span<const Value> values);
void QQOUT(ScreenRef screen, std::initializer_list<Value> values);

// QOUT(values...): a line break (CR LF while the console is set up), then QQOUT.
void QOUT(ScreenRef screen, std::span<const Value> values);
void QOUT(ScreenRef screen, std::initializer_list<Value> values = {});

// The text DEVOUT and QQOUT write for a value: texts as they are, logicals as .T. or .F.,
// numbers as STR gives them, NIL as NIL; dates, arrays, blocks and objects as nothing.
std::string outputText(ScreenRef screen, const Value& value);

}  // namespace przelicz
