/*
 * Draws a box, or a plain line when only one row or column is left of it, into the screen buffer.
 * DISPBOX first settles the colour and the frame bytes, then cuts the coordinates to the screen
 * and draws inside a batch, so that the parts reach the console together. The output position
 * moves only after the batch is closed.
 */
#include "screen/frames.h"

#include <algorithm>
#include <string>

#include "screen/argument_values.h"
#include "screen/colors.h"
#include "screen/position.h"
#include "screen/screen_context.h"
#include "screen/screen_state.h"

namespace przelicz {

namespace {

// The order is that of the bytes in the frame text, since part() uses these values as indexes into
// it.
enum FramePart { kUpperLeft, kTop, kUpperRight, kRight, kLowerRight, kBottom, kLowerLeft, kLeft };

// The frame text: eight bytes, plus a ninth when the inside is filled.
std::string frameText(const Value& frame) {
  std::string text;
  if (frame.isText()) {
    text = frame.asText().empty() ? std::string(9, ' ') : frame.asText().substr(0, 9);
  } else if (frame.isNumeric() && frame.asInt64() == 2) {
    text = kDoubleFrame;
  } else {
    text = kSingleFrame;
  }
  // A short text is padded to eight bytes only, so it never gains a fill byte: "ab" becomes
  // "abbbbbbb" and the inside stays untouched.
  if (text.size() < 8) text.resize(8, text.empty() ? ' ' : text.back());
  return text;
}

}  // namespace

void DISPBOX(ScreenRef screen, const Value& topArg, const Value& leftArg, const Value& bottomArg,
             const Value& rightArg, const Value& frame, const Value& color) {
  if (!topArg.isNumeric() || !leftArg.isNumeric() || !bottomArg.isNumeric() ||
      !rightArg.isNumeric()) {
    return;
  }
  ColorOverride colors(screen, color);
  const std::string text = frameText(frame);
  auto part = [&](FramePart p) { return static_cast<uint8_t>(text[p]); };

  ScreenState& s = screen->state();
  Console& console = screen->console();
  // Must be read after the override above has applied its colours; they last until the function
  // returns.
  const uint8_t attr = drawingAttribute(screen);
  const int M = MAXROW(screen), N = MAXCOL(screen);
  int top = screenCoordinate(topArg), left = screenCoordinate(leftArg);
  int bottom = screenCoordinate(bottomArg), right = screenCoordinate(rightArg);

  s.buffer.beginBatch();
  // A negative bottom or right side stands for the edge just beyond the screen.
  if (bottom < 0) bottom = M + 1;
  // With 80 columns N is 79, so -1 becomes 80: the top and bottom runs reach column 79 and
  // columnRun drops the right side.
  if (right < 0) right = N + 1;
  const int t = std::max(top, 0), l = std::max(left, 0);
  const int b = std::min(bottom, M), r = std::min(right, N);

  auto cellAt = [&](int row, int col, uint8_t ch) {
    s.buffer.putCell(console, row, col, ch, attr);
  };
  auto rowRun = [&](int row, int from, int to, uint8_t ch) {
    if (row < 0 || row > M || to < from) return;
    s.buffer.fill(console, row, from, ch, to - from + 1, attr);
  };
  auto columnRun = [&](int col, int from, int to, uint8_t ch) {
    if (col < 0 || col > N) return;
    for (int row = from; row <= to; ++row) cellAt(row, col, ch);
  };

  bool drawn = true;
  if (t < b && l < r) {
    // These come from the uncut coordinates: with top at -3 the sides start at row 0, whereas t +
    // 1 would leave row 0 without them.
    const int ti = std::max(top + 1, 0), li = std::max(left + 1, 0);
    const int bi = std::min(bottom - 1, M), ri = std::min(right - 1, N);
    cellAt(top, left, part(kUpperLeft));
    rowRun(top, li, ri, part(kTop));
    cellAt(top, right, part(kUpperRight));
    columnRun(right, ti, bi, part(kRight));
    cellAt(bottom, right, part(kLowerRight));
    rowRun(bottom, li, ri, part(kBottom));
    cellAt(bottom, left, part(kLowerLeft));
    columnRun(left, ti, bi, part(kLeft));
    if (text.size() > 8) {
      for (int row = ti; row <= bi; ++row) rowRun(row, li, ri, static_cast<uint8_t>(text[8]));
    }
  } else if (t < b && l == r) {
    columnRun(l, t, b, part(kRight));
  } else if (t == b && l <= r) {
    rowRun(t, l, r, part(kTop));
  } else {
    drawn = false;
  }
  s.buffer.endBatch(console);
  if (drawn) setOutputPosition(screen, std::max(top + 1, 0), std::max(left + 1, 0));
}

}  // namespace przelicz
