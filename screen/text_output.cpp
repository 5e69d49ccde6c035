/*
 * Writes values to the screen in two ways. DEVOUT puts one text at the output position, cuts it at
 * the right edge and moves the position along; QQOUT and QOUT send pieces to teletype, which acts
 * on control bytes, wraps and scrolls. Both draw through putAtOutput, which reads the position
 * from the screen state and leaves moving it to its caller.
 */
#include "screen/text_output.h"

#include <algorithm>
#include <string_view>

#include "core/process.h"
#include "screen/colors.h"
#include "screen/position.h"
#include "screen/regions.h"
#include "screen/screen_state.h"
#include "value/numeric_text.h"

namespace przelicz {

namespace {

// Puts `text` at the output position, cut at the right edge, in one display batch; nothing
// when the position lies off the screen.
void putAtOutput(Process& proc, std::string_view text) {
  ScreenState& s = screenState(proc);
  const int row = ROW(proc), col = COL(proc);
  if (text.empty() || !positionOnScreen(proc, row, col)) return;
  Console& console = proc.platform.console;
  // With a last column of 79 and output column 75 the room is 5, so a text of 10 bytes shows its
  // first 5.
  size_t room = static_cast<size_t>(std::max(MAXCOL(proc) + 1 - col, 0));
  s.buffer.beginBatch();
  s.buffer.putText(console, row, col, text.substr(0, std::min(room, text.size())),
                   drawingAttribute(proc));
  s.buffer.endBatch(console);
}

void teletype(Process& proc, std::string_view text) {
  ScreenState& s = screenState(proc);
  Console& console = proc.platform.console;
  const int maxRow = MAXROW(proc), maxCol = MAXCOL(proc);
  s.buffer.beginBatch();

  int row = ROW(proc), col = COL(proc);
  // A position below the screen is pulled up to the last row without scrolling. It is stored at
  // once because putAtOutput reads the stored position, not these locals.
  if (row > maxRow) {
    row = maxRow;
    setOutputPosition(proc, row, col);
  }

  constexpr size_t kRunLimit = 512;
  std::string run;
  // Must come before settle: the stored position is still the run's first cell, while row and col
  // are already past its end.
  auto writeRun = [&] {
    putAtOutput(proc, run);
    run.clear();
  };
  // Brings the output position to (row, col), scrolling the screen up when the row went
  // below the last one.
  auto settle = [&] {
    if (row > maxRow) {
      // Every step down is followed by settle, so the screen scrolls by one row at a time.
      scrollRegion(proc, CellRect{0, 0, static_cast<int16_t>(maxRow), static_cast<int16_t>(maxCol)},
                   row - maxRow, 0);
      row = maxRow;
      col = 0;
    }
    setOutputPosition(proc, row, col);
  };

  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    switch (b) {
      case 7:  // BEL: no sound
        // The pending run is not flushed, so text on both sides of a BEL is still drawn as one
        // run.
        break;
      case 8:  // BS
        writeRun();
        // With a last column of 79, column 0 of row 5 goes to column 79 of row 4; at row 0, column
        // 0 the position stays. No cell is erased.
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
        if (i + 1 < text.size() && text[i + 1] == '\n') {
          ++i;
          ++row;
        }
        settle();
        break;
      default:
        run += static_cast<char>(b);
        ++col;
        // The wrap happens as soon as the last column is filled, so on 80 columns a text of 80
        // bytes followed by LF leaves an empty row below it.
        if (col > maxCol) {
          writeRun();
          ++row;
          col = 0;
          settle();
        } else if (run.size() == kRunLimit) {
          // Reached only on very wide screens, as the right edge otherwise ends the run first.
          // settle stores the new start for the next run.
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
void writePiece(Process& proc, std::string_view text) {
  if (proc.settings.console) teletype(proc, text);
}

}  // namespace

std::string outputText(Process& proc, const Value& value) {
  switch (value.kind()) {
    case Kind::Text:
      return value.asText();
    case Kind::Logical:
      return value.asLogical() ? ".T." : ".F.";
    case Kind::Integer:
    case Kind::Long:
    case Kind::Double: {
      Value text = inner::STR(proc, value);
      return text.isText() ? text.asText() : std::string();
    }
    case Kind::Nil:
      return "NIL";
    default:
      return std::string();
  }
}

void DEVOUT(Process& proc, const Value& value, const Value& color, const Value& row,
            const Value& col) {
  if (row.isNumeric() && col.isNumeric()) DEVPOS(proc, row, col);
  ColorOverride colors(proc, color);
  std::string text = outputText(proc, value);
  if (text.empty()) return;
  const int atRow = ROW(proc), atCol = COL(proc);
  if (!positionOnScreen(proc, atRow, atCol)) return;
  putAtOutput(proc, text);
  // Counts the whole text, including what was cut: 10 bytes from column 75 end at 85. The sum is
  // 64 bits wide and capped because the position is stored as int16_t.
  int64_t end = static_cast<int64_t>(atCol) + static_cast<int64_t>(text.size());
  setOutputPosition(proc, atRow, static_cast<int>(std::min<int64_t>(end, INT16_MAX)));
}

void QQOUT(Process& proc, std::span<const Value> values) {
  for (size_t i = 0; i < values.size(); ++i) {
    // The space is written even beside a value whose text is empty, such as an array.
    if (i > 0) writePiece(proc, " ");
    writePiece(proc, outputText(proc, values[i]));
  }
}

void QQOUT(Process& proc, std::initializer_list<Value> values) {
  QQOUT(proc, std::span<const Value>(values.begin(), values.size()));
}

void QOUT(Process& proc, std::span<const Value> values) {
  writePiece(proc, screenState(proc).lineBreak);
  QQOUT(proc, values);
}

void QOUT(Process& proc, std::initializer_list<Value> values) {
  QOUT(proc, std::span<const Value>(values.begin(), values.size()));
}

}  // namespace przelicz
