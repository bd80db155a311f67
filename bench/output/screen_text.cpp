#include "output/screen_text.h"

#include "console/cp866.h"

namespace bench {

std::string screenLine(const platform::Screen& screen, int row) {
  int last = platform::kColumns;
  while (last > 0 && (screen.cell(last, row) == ' ' || screen.cell(last, row) == 0)) --last;
  std::string text;
  for (int column = 1; column <= last; ++column) text += platform::cp866ToUtf8(screen.cell(column, row));
  return text;
}

}  // namespace bench
