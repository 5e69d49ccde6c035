// The message window's place on the screen, shared by _OKNO_, NET_USE's notice and OKNO's
// question. The frame takes rows 15-19, columns 30-72; the region saved before the window
// is drawn and restored after it is one row taller (rows 15-20), because OKNO's answer box
// cuts through the frame's bottom line into that row.
#pragma once

namespace przelicz {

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

}  // namespace przelicz
