/*
 * Turns values into text and draws it at the output position. DEVOUT places one text, cut at the
 * edge, and moves the position itself, while QQOUT and QOUT send pieces through writePiece to
 * teletype, which handles control bytes, wrapping and scrolling. Both ways draw with putAtOutput,
 * which starts at ROW and COL but leaves them alone, so its callers must set the new position
 * afterwards.
 */
#include "screen/text_output.h"

#include <algorithm>
#include <string_view>

#include "core/settings.h"
#include "screen/colors.h"
#include "screen/position.h"
#include "screen/regions.h"
#include "screen/screen_context.h"
#include "screen/screen_state.h"
#include "value/numeric_text.h"

namespace przelicz {

namespace {

// Puts `text` at the output position, cut at the right edge, in one display batch; nothing
// when the position lies off the screen.
void putAtOutput(ScreenRef screen, std::string_view text) {
  ScreenState& s = screen->state();
  const int row = ROW(screen), col = COL(screen);
  if (text.empty() || !positionOnScreen(screen, row, col)) return;
  Console& console = screen->console();
  // With MAXCOL 79 and column 75 there is room for 5 bytes. The lower bound of 0 keeps a negative
  // difference from turning into a huge size.
  size_t room = static_cast<size_t>(std::max(MAXCOL(screen) + 1 - col, 0));
  s.buffer.beginBatch();
  s.buffer.putText(console, row, col, text.substr(0, std::min(room, text.size())),
                   drawingAttribute(screen));
  s.buffer.endBatch(console);
}

// `row` and `col` run ahead to where the next byte goes, while the screen's own position stays at
// the start of the pending run. So writeRun must come before settle, or the run would be drawn in
// the wrong place.
void teletype(ScreenRef screen, std::string_view text) {
  ScreenState& s = screen->state();
  Console& console = screen->console();
  const int maxRow = MAXROW(screen), maxCol = MAXCOL(screen);
  s.buffer.beginBatch();

  int row = ROW(screen), col = COL(screen);
  if (row > maxRow) {
    row = maxRow;
    setOutputPosition(screen, row, col);
  }

  constexpr size_t kRunLimit = 512;
  std::string run;
  auto writeRun = [&] {
    putAtOutput(screen, run);
    run.clear();
  };
  // Brings the output position to (row, col), scrolling the screen up when the row went
  // below the last one.
  auto settle = [&] {
    // With maxRow 24, a line feed on row 24 makes `row` 25: the screen scrolls by 1 and output
    // goes on at row 24, column 0.
    if (row > maxRow) {
      scrollRegion(screen,
                   CellRect{0, 0, static_cast<int16_t>(maxRow), static_cast<int16_t>(maxCol)},
                   row - maxRow, 0);
      row = maxRow;
      col = 0;
    }
    setOutputPosition(screen, row, col);
  };

  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    switch (b) {
      case 7:  // BEL: no sound
        break;
      case 8:  // BS
        writeRun();
        // Nothing is erased, and at row 0, column 0 the position stays.
        if (col > 0) {
          --col;
        } else if (row > 0) {
          --row;
          col = maxCol;
        }
        settle();
        break;
      case 10:  // LF
        writeRun();
        ++row;
        col = 0;
        settle();
        break;
      case 13:  // CR, and CR LF as one line break
        writeRun();
        col = 0;
        // A CR LF split over two pieces ends in the same place: the CR sets column 0 and the later
        // LF adds the row.
        if (i + 1 < text.size() && text[i + 1] == '\n') {
          ++i;
          ++row;
        }
        settle();
        break;
      default:
        run += static_cast<char>(b);
        ++col;
        // The wrap happens at once, not at the next byte, so filling the last column of the last
        // row already scrolls.
        if (col > maxCol) {
          writeRun();
          ++row;
          col = 0;
          settle();
        } else if (run.size() == kRunLimit) {
          writeRun();
          settle();
        }
        break;
    }
  }
  writeRun();
  settle();
  s.buffer.endBatch(console);
}

// One piece of teletype text to every output that is on; only the screen exists here.
void writePiece(ScreenRef screen, std::string_view text) {
  // With the console setting off, the output position does not move either.
  if (screen->settings().console) teletype(screen, text);
}

}  // namespace

std::string outputText(ScreenRef screen, const Value& value) {
  switch (value.kind()) {
    case Kind::Text:
      return value.asText();
    case Kind::Logical:
      return value.asLogical() ? ".T." : ".F.";
    case Kind::Integer:
    case Kind::Long:
    case Kind::Double: {
      Value text = inner::STR(*screen, value);
      return text.isText() ? text.asText() : std::string();
    }
    case Kind::Nil:
      return "NIL";
    default:
      return std::string();
  }
}

void DEVOUT(ScreenRef screen, const Value& value, const Value& color, const Value& row,
            const Value& col) {
  if (row.isNumeric() && col.isNumeric()) DEVPOS(screen, row, col);
  // Must be set up before putAtOutput, which asks for the drawing attribute.
  ColorOverride colors(screen, color);
  std::string text = outputText(screen, value);
  if (text.empty()) return;
  const int atRow = ROW(screen), atCol = COL(screen);
  if (!positionOnScreen(screen, atRow, atCol)) return;
  putAtOutput(screen, text);
  // Counts the cut part too: 20 bytes from column 70 leave the position at column 90, even if the
  // screen ends at 79. The sum is made in 64 bits so that a long text cannot overflow before the
  // cap.
  int64_t end = static_cast<int64_t>(atCol) + static_cast<int64_t>(text.size());
  setOutputPosition(screen, atRow, static_cast<int>(std::min<int64_t>(end, INT16_MAX)));
}

void QQOUT(ScreenRef screen, std::span<const Value> values) {
  for (size_t i = 0; i < values.size(); ++i) {
    // The space depends only on the index, so a value without text, such as an array, still gets
    // one on each side when it stands between two others.
    if (i > 0) writePiece(screen, " ");
    writePiece(screen, outputText(screen, values[i]));
  }
}

void QQOUT(ScreenRef screen, std::initializer_list<Value> values) {
  QQOUT(screen, std::span<const Value>(values.begin(), values.size()));
}

void QOUT(ScreenRef screen, std::span<const Value> values) {
  writePiece(screen, screen->state().lineBreak);
  QQOUT(screen, values);
}

void QOUT(ScreenRef screen, std::initializer_list<Value> values) {
  QOUT(screen, std::span<const Value>(values.begin(), values.size()));
}

}  // namespace przelicz
