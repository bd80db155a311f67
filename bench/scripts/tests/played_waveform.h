#pragma once
// A frame waveform played the slow way, cycle by cycle, as the level changes
// a logic analyser would record: the reference that the script parser and
// the frame sender are checked against.
#include <vector>

#include "scripts/frame_waveform.h"

namespace bench {

// From `at` on, the lines have these levels (true: high).
struct LineChange {
  Time at;
  bool clock;
  bool data;

  bool operator==(const LineChange&) const = default;
};

inline std::vector<LineChange> playedChanges(const FrameWaveform& wave) {
  std::vector<LineChange> changes;
  bool clock = true, data = true;
  auto change = [&](Time at, bool c, bool d) {
    if (c == clock && d == data) return;
    changes.push_back({at, c, d});
    clock = c;
    data = d;
  };
  for (size_t r = 0; r < wave.runs.size(); ++r) {
    const CycleRun& run = wave.runs[r];
    size_t end = r + 1 < wave.runs.size() ? wave.runs[r + 1].firstBit : wave.bits.size();
    Time t = run.start;
    for (size_t i = run.firstBit; i < end; ++i) {
      change(t, false, wave.bits[i]);
      change(t + run.low, true, wave.bits[i]);
      t += run.low + run.high;
    }
    if (r + 1 == wave.runs.size() || wave.runs[r + 1].start != t) change(t, true, true);
  }
  return changes;
}

}  // namespace bench
