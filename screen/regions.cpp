/*
 * Clears, shifts, copies out and puts back rectangles of screen cells through the screen buffer.
 * SCROLL turns its arguments into a region and two counts for scrollRegion, which moves the
 * contents row by row through a byte string. SAVESCREEN and RESTSCREEN read their region arguments
 * through the same helper, so both see the same cells. Drawing sits inside a display batch, which
 * keeps half-moved rows off the console.
 */
#include "screen/regions.h"

#include <algorithm>
#include <cstdlib>

#include "screen/argument_values.h"
#include "screen/colors.h"
#include "screen/screen_context.h"
#include "screen/screen_state.h"

namespace przelicz {

namespace {

// One side of a SAVESCREEN region: [first, second] held to 0..max, swapped when reversed.
void regionSide(const Value& first, const Value& second, int max, int& low, int& high) {
  // Both ends are clamped before they are compared: with max 24, ends 30 and 5 become 24 and 5,
  // then 5 and 24.
  low = first.isNumeric() ? std::clamp(screenCoordinate(first), 0, max) : 0;
  high = second.isNumeric() ? std::clamp(screenCoordinate(second), 0, max) : max;
  if (low > high) std::swap(low, high);
}

CellRect savedRegion(ScreenRef screen, const Value& top, const Value& left, const Value& bottom,
                     const Value& right) {
  int t, b, l, r;
  regionSide(top, bottom, MAXROW(screen), t, b);
  regionSide(left, right, MAXCOL(screen), l, r);
  return CellRect{static_cast<int16_t>(t), static_cast<int16_t>(l), static_cast<int16_t>(b),
                  static_cast<int16_t>(r)};
}

}  // namespace

void scrollRegion(ScreenRef screen, CellRect region, int rows, int cols) {
  ScreenState& s = screen->state();
  Console& console = screen->console();
  const uint8_t attr = drawingAttribute(screen);
  const int width = region.width();
  s.buffer.beginBatch();
  if (rows == 0 && cols == 0) {
    for (int r = region.top; r <= region.bottom; ++r) {
      // A fill runs on into the next screen row, so the region must already lie within the screen
      // or the blanks spill over.
      s.buffer.fill(console, r, region.left, ' ', width, attr);
    }
  } else {
    const int moved = width - std::abs(cols);  // cells of a row that stay in the region
    // With left 10 and width 20, cols 3 copies 17 cells from column 13 to 10, and cols -3 copies
    // 17 from column 10 to 13.
    const int from = region.left + std::max(cols, 0);
    const int to = region.left + std::max(-cols, 0);
    std::string noted;
    for (int i = 0; i <= region.bottom - region.top; ++i) {
      // The direction makes sure a source row is read before it is overwritten: with rows 2, row 5
      // takes row 7 while that is still intact; a negative count starts at the bottom.
      const int r = rows >= 0 ? region.top + i : region.bottom - i;
      const int source = r + rows;
      noted.clear();
      if (source >= region.top && source <= region.bottom && moved > 0) {
        noted.assign(static_cast<size_t>(moved) * 2, '\0');
        s.buffer.readRect(
            CellRect{static_cast<int16_t>(source), static_cast<int16_t>(from),
                     static_cast<int16_t>(source), static_cast<int16_t>(from + moved - 1)},
            noted);
      }
      // The row is blanked only after its source was noted, since with rows 0 the source is this
      // same row. Cells that get no source stay blank.
      s.buffer.fill(console, r, region.left, ' ', width, attr);
      if (!noted.empty()) {
        s.buffer.writeRect(console,
                           CellRect{static_cast<int16_t>(r), static_cast<int16_t>(to),
                                    static_cast<int16_t>(r), static_cast<int16_t>(to + moved - 1)},
                           noted);
      }
    }
  }
  s.buffer.endBatch(console);
}

void SCROLL(ScreenRef screen, const Value& top, const Value& left, const Value& bottom,
            const Value& right, const Value& rows, const Value& cols) {
  if (!screen->state().buffer.hasCells()) return;
  const int maxRow = MAXROW(screen), maxCol = MAXCOL(screen);
  const int t = top.isNumeric() ? std::clamp(screenCoordinate(top), 0, maxRow) : 0;
  const int l = left.isNumeric() ? std::clamp(screenCoordinate(left), 0, maxCol) : 0;
  int b = maxRow, r = maxCol;
  if (bottom.isNumeric()) {
    b = screenCoordinate(bottom);
    // Tested before the cut: t is at most maxRow, so the cut cannot bring b below it.
    if (b < t) return;
    b = std::min(b, maxRow);
  }
  if (right.isNumeric()) {
    r = screenCoordinate(right);
    if (r < l) return;
    r = std::min(r, maxCol);
  }
  const int byRows = rows.isNumeric() ? screenCoordinate(rows) : 0;
  const int byCols = cols.isNumeric() ? screenCoordinate(cols) : 0;
  scrollRegion(screen,
               CellRect{static_cast<int16_t>(t), static_cast<int16_t>(l), static_cast<int16_t>(b),
                        static_cast<int16_t>(r)},
               byRows, byCols);
}

std::string SAVESCREEN(ScreenRef screen, const Value& top, const Value& left, const Value& bottom,
                       const Value& right) {
  CellRect region = savedRegion(screen, top, left, bottom, right);
  // Cells the screen does not have (no console output) come back as zero bytes.
  std::string saved(static_cast<size_t>(region.height()) * region.width() * 2, '\0');
  screen->state().buffer.readRect(region, saved);
  return saved;
}

void RESTSCREEN(ScreenRef screen, const Value& top, const Value& left, const Value& bottom,
                const Value& right, const Value& saved) {
  if (!saved.isText()) return;
  CellRect region = savedRegion(screen, top, left, bottom, right);
  ScreenState& s = screen->state();
  Console& console = screen->console();
  s.buffer.beginBatch();
  // The text holds no region size: saved 10 cells wide and restored 8 wide, its ninth cell lands
  // at the start of the second row.
  s.buffer.writeRect(console, region, saved.asText());
  s.buffer.endBatch(console);
}

}  // namespace przelicz
