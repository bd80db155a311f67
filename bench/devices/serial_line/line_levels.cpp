/*
 * Walks a signal from change to change, testing the level only where it may differ.
 */
#include "devices/serial_line/line_levels.h"

namespace bench {

Time firstTimeAtLevel(const LineLevels& line, bool wanted, Time from) {
  for (Time t = from; t != kNever; t = line.nextChange(t)) {
    if (line.level(t) == wanted) return t;
  }
  return kNever;
}

}  // namespace bench
