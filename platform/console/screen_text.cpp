/*
 * Converts cells to UTF-8 by first finding where a row or the screen ends, then appending glyphs
 * without a closing NUL.
 */
#include "console/screen_text.h"

#include <cstring>

#include "console/cp866.h"

namespace platform {

namespace {

// Returns 0 for a row with nothing to show; byte 0 counts as blank too.
int lastShownColumn(const Screen& screen, int row) {
  int last = kColumns;
  while (last > 0 && (screen.cell(last, row) == kBlank || screen.cell(last, row) == 0)) --last;
  return last;
}

}  // namespace

size_t screenRowText(const Screen& screen, int row, char* out) {
  size_t length = 0;
  for (int column = 1, last = lastShownColumn(screen, row); column <= last; ++column) {
    std::string_view glyph = cp866ToUtf8(screen.cell(column, row));
    std::memcpy(out + length, glyph.data(), glyph.size());
    length += glyph.size();
  }
  return length;
}

size_t screenText(const Screen& screen, char* out) {
  int lastRow = kRows;
  while (lastRow > 0 && lastShownColumn(screen, lastRow) == 0) --lastRow;
  size_t length = 0;
  // Blank rows above the last shown one still give a bare "\n".
  for (int row = 1; row <= lastRow; ++row) {
    length += screenRowText(screen, row, out + length);
    out[length++] = '\n';
  }
  return length;
}

}  // namespace platform
