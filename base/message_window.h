// The message window: its place on the screen and the steps that save, frame and fill it,
// shared by _OKNO_, NET_USE's notice and OKNO's question. The frame takes rows 15-19, columns
// 30-72; the region saved before the window is drawn and restored after it is one row taller
// (rows 15-20), because OKNO's answer box cuts through the frame's bottom line into that row.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/value.h"

namespace przelicz {

class Process;

struct MessageWindow {
  int top, left, bottom, right;     // the frame
  int savedBottom;                  // the saved region: top, left, savedBottom, right
  int messageRow;                   // the row of the message, the middle one
  int interiorLeft, interiorWidth;  // inside the frame
};

inline constexpr MessageWindow kMessageWindow{.top = 15,
                                              .left = 30,
                                              .bottom = 19,
                                              .right = 72,
                                              .savedBottom = 20,
                                              .messageRow = 17,
                                              .interiorLeft = 31,
                                              .interiorWidth = 41};

// The screen under the window (the saved region), as SAVESCREEN gives it, and putting it back.
Value saveMessageWindow(Process& proc);
void restoreMessageWindow(Process& proc, const Value& saved);

// Clears the window in the empty colour, puts the cursor at its top left and draws its double
// frame in `frameColour`. The colour stays `frameColour`; the caller sets the message's colour.
void frameMessageWindow(Process& proc, std::string_view frameColour);

// The column where a message of `length` characters starts, centred inside the frame as
// INT((41 - length) / 2) + 31: the odd column goes to the right.
int64_t messageWindowStart(int64_t length);

// Writes `text` (of `length` characters) centred on the message row.
void showInMessageWindow(Process& proc, const Value& text, int64_t length);

}  // namespace przelicz
