/*
 * Copies exactly the length screenRowText() returns, so text needs no terminating zero.
 */
#include "output/screen_text.h"

#include "console/screen_text.h"

namespace bench {

std::string screenLine(const platform::Screen& screen, int row) {
  char text[platform::kRowTextCapacity];
  return std::string(text, platform::screenRowText(screen, row, text));
}

}  // namespace bench
