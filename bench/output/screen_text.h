#pragma once
// A screen row as UTF-8 text, trailing blanks trimmed.
#include <string>

#include "console/screen.h"

namespace bench {

std::string screenLine(const platform::Screen& screen, int row);

}  // namespace bench
