/*
 * Draws into a grid of cells in memory and passes the changes on. A drawing method changes cells_,
 * widens the single dirty rectangle and calls flush, the one method here that talks to the
 * console. With only one rectangle, two small changes far apart in a batch also resend the cells
 * between them, which the grid holds as well. create must come before drawing: without cells the
 * size is 0 by 0 and drawing is ignored.
 */
#include "screen/screen_buffer.h"

#include <algorithm>

namespace przelicz {

// Style 0 has a size too, because flush passes visibility as a separate argument.
int cursorStyleSize(int style) {
  static constexpr int kSizes[kCursorStyles] = {13, 13, 50, 99, 66};
  return style >= 0 && style < kCursorStyles ? kSizes[style] : 13;
}

namespace {

int16_t to16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

}  // namespace

void ScreenBuffer::create(int16_t rows, int16_t cols, int16_t cursorRow, int16_t cursorCol) {
  // Zeroing both keeps rows_ times cols_ equal to the number of cells.
  if (rows < 1 || cols < 1) rows = cols = 0;
  rows_ = rows;
  cols_ = cols;
  cells_.assign(static_cast<size_t>(rows) * static_cast<size_t>(cols), ConsoleCell{});
  // Must follow the new size, from which the empty rectangle is built.
  clearDirty();
  batchDepth_ = 0;
  // The given position counts as already sent, so the first flush does not move the cursor.
  cursorRow_ = sentRow_ = cursorRow;
  cursorCol_ = sentCol_ = cursorCol;
  requestedStyle_ = appliedStyle_ = 1;
}

void ScreenBuffer::release() {
  cells_.clear();
  // clear alone keeps the capacity; this asks for the memory to be given back.
  cells_.shrink_to_fit();
  rows_ = cols_ = 0;
  clearDirty();
}

void ScreenBuffer::clearDirty() {
  // With rows present, top lies below bottom, which flush reads as nothing to send. With 0 rows
  // both are 0, and flush relies on its earlier test for an empty grid.
  dirtyTop_ = rows_;
  dirtyLeft_ = cols_;
  dirtyBottom_ = 0;
  dirtyRight_ = 0;
}

void ScreenBuffer::markDirty(int top, int left, int bottom, int right) {
  // The empty values sit at the far ends, so the first mark replaces them: on 25 by 80, marking
  // row 3, columns 5 to 9 gives exactly that.
  dirtyTop_ = std::min<int16_t>(dirtyTop_, to16(top));
  dirtyLeft_ = std::min<int16_t>(dirtyLeft_, to16(left));
  dirtyBottom_ = std::max<int16_t>(dirtyBottom_, to16(bottom));
  dirtyRight_ = std::max<int16_t>(dirtyRight_, to16(right));
}

void ScreenBuffer::putText(Console& console, int row, int col, std::string_view text,
                           uint8_t attr) {
  if (text.empty() || row < 0 || col < 0 || row >= rows_ || col >= cols_) return;
  size_t start = static_cast<size_t>(row) * cols_ + col;
  // On 25 by 80, ten characters at row 24, column 75 start at cell 1995 of 2000, so 5 are kept.
  size_t count = std::min(text.size(), cells_.size() - start);
  for (size_t i = 0; i < count; ++i) {
    cells_[start + i] = ConsoleCell{static_cast<uint8_t>(text[i]), attr};
  }
  size_t last = start + count - 1;
  int lastRow = static_cast<int>(last / cols_);
  if (lastRow == row) {
    markDirty(row, col, row, static_cast<int>(last % cols_));
  } else {
    // Wrapped text continues at column 0, so full rows are marked: 20 characters at row 3, column
    // 70 fill cells 310 to 329, which is rows 3 and 4.
    markDirty(row, 0, lastRow, cols_ - 1);
  }
  flush(console);
}

void ScreenBuffer::fill(Console& console, int row, int col, uint8_t ch, int count, uint8_t attr) {
  // A negative count would turn into a huge size_t below.
  if (count <= 0) return;
  putText(console, row, col, std::string(static_cast<size_t>(count), static_cast<char>(ch)), attr);
}

void ScreenBuffer::putCell(Console& console, int row, int col, uint8_t ch, uint8_t attr) {
  if (row < 0 || col < 0 || row >= rows_ || col >= cols_) return;
  cells_[static_cast<size_t>(row) * cols_ + col] = ConsoleCell{ch, attr};
  markDirty(row, col, row, col);
  flush(console);
}

void ScreenBuffer::readRect(CellRect rect, std::string& out) const {
  const int width = rect.width();
  const int bottom = std::min<int>(rect.bottom, rows_ - 1);
  const int right = std::min<int>(rect.right, cols_ - 1);
  for (int r = std::max<int>(rect.top, 0); r <= bottom; ++r) {
    for (int c = std::max<int>(rect.left, 0); c <= right; ++c) {
      // Offsets count from the uncut corner: with left -2, screen column 0 is the third pair, at
      // byte 4.
      size_t at = (static_cast<size_t>(r - rect.top) * width + (c - rect.left)) * 2;
      if (at + 2 > out.size()) return;
      out[at] = static_cast<char>(cell(r, c).ch);
      out[at + 1] = static_cast<char>(cell(r, c).attr);
    }
  }
}

void ScreenBuffer::writeRect(Console& console, CellRect rect, std::string_view data) {
  const int width = rect.width();
  const int top = std::max<int>(rect.top, 0), left = std::max<int>(rect.left, 0);
  const int bottom = std::min<int>(rect.bottom, rows_ - 1);
  const int right = std::min<int>(rect.right, cols_ - 1);
  if (top > bottom || left > right) return;
  int lastRow = -1;
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      size_t at = (static_cast<size_t>(r - rect.top) * width + (c - rect.left)) * 2;
      if (at + 2 > data.size()) break;
      cells_[static_cast<size_t>(r) * cols_ + c] =
          ConsoleCell{static_cast<uint8_t>(data[at]), static_cast<uint8_t>(data[at + 1])};
      lastRow = r;
    }
    // No cell of this row was covered, and later rows lie further on in the data.
    if (lastRow < r) break;
  }
  if (lastRow < 0) return;
  markDirty(top, left, lastRow, right);
  flush(console);
}

void ScreenBuffer::endBatch(Console& console) {
  // An unmatched call leaves 0; wrapping the unsigned depth would hold back all later output.
  if (batchDepth_ > 0) --batchDepth_;
  flush(console);
}

void ScreenBuffer::setCursorPosition(Console& console, int row, int col) {
  cursorRow_ = to16(row);
  cursorCol_ = to16(col);
  flush(console);
}

void ScreenBuffer::setCursorStyle(Console& console, int style) {
  if (style >= 0 && style < kCursorStyles) requestedStyle_ = style;
  flush(console);
}

void ScreenBuffer::flush(Console& console) {
  if (cells_.empty()) return;
  bool sent = false;
  if (batchDepth_ == 0 && dirtyTop_ <= dirtyBottom_) {
    console.writeCells(cells_.data(), cols_,
                       CellRect{dirtyTop_, dirtyLeft_, dirtyBottom_, dirtyRight_});
    clearDirty();
    sent = true;
  }
  // Hiding the cursor must not wait for the end of a batch: drawing under a visible,
  // jumping cursor is what the batch is there to avoid.
  if (requestedStyle_ != appliedStyle_ && (batchDepth_ == 0 || requestedStyle_ == 0)) {
    console.setCursorShape(cursorStyleSize(requestedStyle_), requestedStyle_ != 0);
    appliedStyle_ = requestedStyle_;
    sent = true;
  }
  // A hidden cursor's moves are not sent; the sent position stays old, so the move goes out once
  // the cursor shows again.
  if (requestedStyle_ != 0 && batchDepth_ == 0 &&
      (sentRow_ != cursorRow_ || sentCol_ != cursorCol_)) {
    console.setCursorPosition(cursorRow_, cursorCol_);
    sentRow_ = cursorRow_;
    sentCol_ = cursorCol_;
    sent = true;
  }
  if (sent) console.present();
}

}  // namespace przelicz
