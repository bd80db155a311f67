#pragma once
// A serial data signal as a level over virtual time (true: mark, the idle
// level; false: space), known as a function with the times where it may
// change, so that it can be sampled at any instant and walked edge by edge.
#include "core/time.h"

namespace bench {

class LineLevels {
 public:
  virtual bool level(Time t) const = 0;
  // The earliest time after `t` at which the level may change; kNever if it
  // keeps its level for ever.
  virtual Time nextChange(Time t) const = 0;

 protected:
  ~LineLevels() = default;
};

struct LevelChange {
  Time at;
  bool level;  // the level from `at` on
  bool operator==(const LevelChange&) const = default;
};

// The first time at or after `from` with the level `wanted`; kNever if none.
Time firstTimeAtLevel(const LineLevels& line, bool wanted, Time from);

}  // namespace bench
