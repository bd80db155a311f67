#pragma once
// The two lines a frame sender drives, clock and data, over virtual time,
// kept as compact as the script that gives them: runs of bit cycles of one
// timing, one data bit per cycle.
//
// Principles of operation:
// - A cycle of a run begins at start + k * (low + high): the clock falls and
//   the data line takes the cycle's bit; the clock rises after `low` and
//   stays high for `high`.
// - Before the first run, between runs that do not meet and after the last,
//   both lines are idle: high. A run that begins where the one before it
//   ends follows it without idle time.
#include <cstddef>
#include <vector>

#include "core/time.h"

namespace bench {

struct CycleRun {
  Time start;
  Time low;
  Time high;
  // Its cycles' bits are bits[firstBit] up to the next run's firstBit (or
  // the end of bits).
  size_t firstBit;
};

inline constexpr size_t kFrameCycles = 11;

// Frames of kFrameCycles cycles each, back to back in the cycles' order (idle time
// between them aside).
struct FrameRun {
  size_t firstCycle;
  size_t frames;
};

struct FrameWaveform {
  std::vector<CycleRun> runs;  // in time order, each ending before or where the next begins
  std::vector<bool> bits;      // every cycle's data bit, in time order
  // When the last bit cycle ends (0 without any).
  Time end = 0;
  // Where the frames of the script are among the cycles, and the first cycle
  // of each frame with a bit made wrong; raw cycles are no frame.
  std::vector<FrameRun> frames;
  std::vector<size_t> faultyFrames;
};

}  // namespace bench
