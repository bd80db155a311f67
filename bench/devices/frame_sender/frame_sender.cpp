#include "devices/frame_sender/frame_sender.h"

#include <algorithm>

namespace bench {

size_t FrameSender::firstRunAfter(Time t) const {
  return static_cast<size_t>(std::ranges::upper_bound(wave_.runs, t, {}, &CycleRun::start) - wave_.runs.begin());
}

size_t FrameSender::cycleCount(size_t run) const {
  size_t next = run + 1 < wave_.runs.size() ? wave_.runs[run + 1].firstBit : wave_.bits.size();
  return next - wave_.runs[run].firstBit;
}

Time FrameSender::runEnd(size_t run) const {
  const CycleRun& r = wave_.runs[run];
  return r.start + static_cast<Time>(cycleCount(run)) * (r.low + r.high);
}

size_t FrameSender::cyclesEndedBy(Time t) const {
  size_t next = firstRunAfter(t);
  if (next == 0) return 0;
  const CycleRun& r = wave_.runs[next - 1];
  size_t ended = static_cast<size_t>((t - r.start) / (r.low + r.high));
  return r.firstBit + std::min(ended, cycleCount(next - 1));
}

FrameSender::Progress FrameSender::progress(Time t) const {
  size_t cycles = cyclesEndedBy(t);
  Progress p{0, 0, 0, wave_.faultyFrames.size()};
  for (const FrameRun& run : wave_.frames) {
    p.frames += run.frames;
    if (cycles > run.firstCycle) p.sent += std::min(run.frames, (cycles - run.firstCycle) / kFrameCycles);
  }
  if (cycles >= kFrameCycles)
    p.faultySent = static_cast<size_t>(std::ranges::upper_bound(wave_.faultyFrames, cycles - kFrameCycles) -
                                       wave_.faultyFrames.begin());
  return p;
}

uint8_t FrameSender::statusBits(Time t) const {
  size_t next = firstRunAfter(t);
  if (next == 0) return kDrivenBits;
  const CycleRun& r = wave_.runs[next - 1];
  Time offset = t - r.start;
  Time period = r.low + r.high;
  size_t cycle = static_cast<size_t>(offset / period);
  if (cycle >= cycleCount(next - 1)) return kDrivenBits;
  bool clock = offset % period >= r.low;
  bool data = wave_.bits[r.firstBit + cycle];
  return (clock ? kClockBit : 0) | (data ? kDataBit : 0);
}

// Within a cycle the clock falls at its start and rises after the low time:
// both are changes. As a run ends, the clock falls again if the next run
// begins there, and the data line returns high if the last bit was 0; after
// a last bit of 1 nothing changes until the next run begins.
Time FrameSender::nextChange(Time t) const {
  size_t next = firstRunAfter(t);
  auto nextRunStart = [&] { return next < wave_.runs.size() ? wave_.runs[next].start : kNever; };
  if (next == 0 || t >= runEnd(next - 1)) return nextRunStart();
  const CycleRun& r = wave_.runs[next - 1];
  Time period = r.low + r.high;
  size_t cycle = static_cast<size_t>((t - r.start) / period);
  Time cycleStart = r.start + static_cast<Time>(cycle) * period;
  if (t < cycleStart + r.low) return cycleStart + r.low;
  Time cycleEnd = cycleStart + period;
  bool lastCycle = cycle + 1 == cycleCount(next - 1);
  if (!lastCycle || nextRunStart() == cycleEnd || !wave_.bits[r.firstBit + cycle]) return cycleEnd;
  return nextRunStart();
}

}  // namespace bench
