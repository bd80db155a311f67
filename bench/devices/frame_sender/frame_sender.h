#pragma once
// A clocked frame sender on the printer port's status inputs: it plays a
// waveform (see scripts/frame_script.h) on the acknowledge input, bit 6, as
// its clock line and on the paper-end input, bit 5, as its data line.
//
// Principles of operation:
// - The waveform is fixed when the sender is built; nothing the PC does
//   changes it, so both queries are pure functions of the time.
// - The waveform is kept as its runs of cycles and their bits, a bit per
//   cycle; the levels at a time are worked out when asked: a binary search
//   for the run, a division for the cycle. The many queries of a polling
//   receiver cost a few comparisons each, and the memory stays a fraction of
//   the script's size.
//
// Calls:
//   statusBits(t)   the bits it drives at t: kClockBit when the clock line
//                   is high, kDataBit when the data line is high, others 0
//   nextChange(t)   the first time after t at which statusBits changes, or kNever
//   end()           when the last bit cycle ends
//   progress(t)     the script's frames, those sent whole by t, and of each
//                   the ones with a bit made wrong
#include <cstddef>
#include <cstdint>
#include <utility>

#include "core/time.h"
#include "scripts/frame_waveform.h"

namespace bench {

class FrameSender {
 public:
  static constexpr uint8_t kClockBit = 0x40;
  static constexpr uint8_t kDataBit = 0x20;
  static constexpr uint8_t kDrivenBits = kClockBit | kDataBit;

  explicit FrameSender(FrameWaveform waveform) : wave_(std::move(waveform)) {}

  uint8_t statusBits(Time t) const;
  Time nextChange(Time t) const;
  Time end() const { return wave_.end; }

  struct Progress {
    size_t sent, frames;
    size_t faultySent, faulty;
  };
  Progress progress(Time t) const;

 private:
  // The index of the first run that begins after t.
  size_t firstRunAfter(Time t) const;
  size_t cycleCount(size_t run) const;
  Time runEnd(size_t run) const;
  size_t cyclesEndedBy(Time t) const;

  FrameWaveform wave_;
};

}  // namespace bench
