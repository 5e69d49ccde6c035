// Frames (DISPBOX).
#pragma once

#include <string_view>

#include "core/value.h"
#include "screen/screen_context.h"

namespace przelicz {

// The built-in frames, in the order upper-left, top, upper-right, right, lower-right,
// bottom, lower-left, left (box-drawing bytes of the PC code pages 437 and 852).
inline constexpr std::string_view kDoubleFrame = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA";
inline constexpr std::string_view kSingleFrame = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3";

// DISPBOX(top, left, bottom, right, [frame], [colour specification]): draws a frame. All
// four coordinates must be numeric, otherwise nothing happens. The frame is a text of up to
// nine bytes (eight sides and corners, then a fill byte for the inside; fewer than eight
// repeat the last one; the empty text blanks the whole box), the number 2 for the double
// frame, anything else for the single frame. A text colour specification is used for this
// call only. A box of one row draws a line of the top byte, one of one column a line of the
// right-side byte; a reversed box draws nothing. Whatever lies off the screen is cut. When
// something was drawn, the output position moves to the first cell inside the box.
void DISPBOX(ScreenRef screen, const Value& top, const Value& left, const Value& bottom,
             const Value& right, const Value& frame = Value(), const Value& color = Value());

}  // namespace przelicz
