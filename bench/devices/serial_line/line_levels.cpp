#include "devices/serial_line/line_levels.h"

#include <limits>

namespace bench {

Time firstTimeAtLevel(const LineLevels& line, bool wanted, Time from) {
  for (Time t = from; t != kNever; t = line.nextChange(t)) {
    if (line.level(t) == wanted) return t;
  }
  return kNever;
}

std::vector<LevelChange> levelChanges(const LineLevels& line) {
  std::vector<LevelChange> changes;
  bool current = true;
  for (Time t = line.nextChange(std::numeric_limits<Time>::min()); t != kNever;
       t = line.nextChange(t)) {
    if (line.level(t) != current) {
      current = !current;
      changes.push_back({t, current});
    }
  }
  return changes;
}

}  // namespace bench
