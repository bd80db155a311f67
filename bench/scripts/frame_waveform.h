#pragma once
// The two lines a frame sender drives, clock and data, over virtual time.
#include <vector>

#include "core/time.h"

namespace bench {

// From `at` on, the lines have these levels (true: high).
struct LineChange {
  Time at;
  bool clock;
  bool data;

  bool operator==(const LineChange&) const = default;
};

struct FrameWaveform {
  // In time order. Before the first change both lines are idle: high.
  std::vector<LineChange> changes;
  // When the last bit cycle ends (0 without any).
  Time end = 0;
};

}  // namespace bench
