#include "output/screen_text.h"

#include "console/cp866.h"

namespace bench {

std::string screenLine(const platform::Screen& screen, int row) {
  int last = platform::kColumns;
  while (last > 0 && (screen.cell(last, row) == ' ' || screen.cell(last, row) == 0)) --last;
  std::string bytes;
  for (int column = 1; column <= last; ++column) bytes += static_cast<char>(screen.cell(column, row));
  return platform::cp866ToUtf8(bytes);
}

}  // namespace bench
