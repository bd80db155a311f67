/*
 * Keeps a grid of character cells, a window and one cursor in screen positions, and applies output
 * bytes to them. Console and standard output share put and then wrapAndScroll; they differ in
 * their control codes and in the area they wrap and scroll in. Changes made by output, blanking
 * and scrolling are noted as row bits, which takeWrittenRows hands over and clears.
 */
#include "console/screen.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

constexpr Rect kWholeScreen{1, 1, kColumns, kRows};
constexpr uint8_t kBell = 7;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kCarriageReturn = 13;
constexpr int kTabWidth = 8;

}  // namespace

void Screen::reset() {
  // The members have no initial values, so reset must run before other use. The bits are cleared
  // first because blank adds to them; afterwards all 25 rows count as written.
  writtenRows_ = 0;
  blank(kWholeScreen);
  window_ = kWholeScreen;
  column_ = 1;
  row_ = 1;
  bells_ = 0;
}

void Screen::window(int left, int top, int right, int bottom) {
  if (left < 1 || left > right || right > kColumns || top < 1 || top > bottom || bottom > kRows) {
    return;
  }
  window_ = Rect{static_cast<uint8_t>(left), static_cast<uint8_t>(top), static_cast<uint8_t>(right),
                 static_cast<uint8_t>(bottom)};
  column_ = window_.left;
  row_ = window_.top;
}

void Screen::clrscr() {
  blank(window_);
  column_ = window_.left;
  row_ = window_.top;
}

void Screen::gotoxy(int x, int y) {
  if (x < 1 || x > window_.right - window_.left + 1 || y < 1 || y > window_.bottom - window_.top + 1) {
    return;
  }
  column_ = static_cast<uint8_t>(window_.left + x - 1);
  row_ = static_cast<uint8_t>(window_.top + y - 1);
}

// Can be zero or negative: a cursor in column 1 with a window starting at column 10 gives -8.
int Screen::wherex() const { return column_ - window_.left + 1; }

int Screen::wherey() const { return row_ - window_.top + 1; }

void Screen::consolePut(uint8_t byte) {
  switch (byte) {
    case kBell: ++bells_; break;
    case kBackspace:
      if (column_ > window_.left) --column_;
      break;
    // A line feed keeps the column here, unlike in streamPut. There is no tab case, so code 9 is
    // written as a glyph.
    case kLineFeed: ++row_; break;
    case kCarriageReturn: column_ = window_.left; break;
    default: put(byte); break;
  }
  wrapAndScroll(window_);
}

void Screen::streamPut(uint8_t byte) {
  switch (byte) {
    case kBell: ++bells_; break;
    case kBackspace:
      if (column_ > 1) --column_;
      break;
    // Moves to the next of columns 9, 17 and so on without writing blanks. From columns 73 to 80
    // it gives 81, which wrapAndScroll turns into column 1 of the next row.
    case kTab: column_ = static_cast<uint8_t>((column_ - 1) / kTabWidth * kTabWidth + kTabWidth + 1); break;
    case kLineFeed:
      column_ = 1;
      ++row_;
      break;
    case kCarriageReturn: column_ = 1; break;
    default: put(byte); break;
  }
  wrapAndScroll(kWholeScreen);
}

void Screen::streamRubOut() {
  if (column_ > 1) {
    --column_;
  } else if (row_ > 1) {
    column_ = kColumns;
    --row_;
  } else {
    return;
  }
  cells_[row_ - 1][column_ - 1] = kBlank;
  writtenRows_ |= 1u << (row_ - 1);
}

// May leave the cursor at column 81, so wrapAndScroll must run before the next cell is written.
void Screen::put(uint8_t glyph) {
  cells_[row_ - 1][column_ - 1] = glyph;
  writtenRows_ |= 1u << (row_ - 1);
  ++column_;
}

// Expects a row in 1..25 and 80 readable cells; the row is not marked as written.
void Screen::copyRow(int row, const uint8_t* cells) { std::copy_n(cells, kColumns, cells_[row - 1]); }

uint32_t Screen::takeWrittenRows() {
  uint32_t rows = writtenRows_;
  writtenRows_ = 0;
  return rows;
}

// Stores the values unchecked, and later writes index the cells by this cursor, so the state must
// come from a valid screen.
void Screen::setState(const State& state) {
  window_ = state.window;
  column_ = state.column;
  row_ = state.row;
  bells_ = state.bells;
}

uint8_t Screen::cell(int column, int row) const {
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return kBlank;
  return cells_[row - 1][column - 1];
}

int Screen::cursorColumn() const { return column_; }

int Screen::cursorRow() const { return row_; }

Rect Screen::currentWindow() const { return window_; }

uint32_t Screen::bells() const { return bells_; }

void Screen::blank(const Rect& area) {
  for (int row = area.top; row <= area.bottom; ++row) {
    std::memset(&cells_[row - 1][area.left - 1], kBlank, area.right - area.left + 1);
    writtenRows_ |= 1u << (row - 1);
  }
}

void Screen::scrollUp(const Rect& area) {
  // Going from the top down, each row is read before it is overwritten. A one-row area skips the
  // loop and is only blanked.
  for (int row = area.top; row < area.bottom; ++row) {
    std::memcpy(&cells_[row - 1][area.left - 1], &cells_[row][area.left - 1], area.right - area.left + 1);
    writtenRows_ |= 1u << (row - 1);
  }
  blank(Rect{area.left, area.bottom, area.right, area.bottom});
}

// A cursor past the area's right column goes on at the area's left column one
// row down; a cursor below the area's bottom row scrolls the area and stays on
// its bottom row. The cursor may start anywhere on the screen, also outside
// the area.
void Screen::wrapAndScroll(const Rect& area) {
  if (column_ > area.right) {
    column_ = area.left;
    ++row_;
  }
  // Tested after the wrap, which may itself have moved the cursor below the area. In a window
  // 10,5,30,10 a glyph at 30,10 leads to column 31, then 10,11, then a scroll and 10,10.
  if (row_ > area.bottom) {
    scrollUp(area);
    row_ = area.bottom;
  }
}

}  // namespace platform
