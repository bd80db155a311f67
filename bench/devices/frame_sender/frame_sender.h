#pragma once
// A clocked frame sender on the printer port's status inputs: it plays a
// waveform (see scripts/frame_script.h) on the acknowledge input, bit 6, as
// its clock line and on the paper-end input, bit 5, as its data line.
//
// Principles of operation:
// - The waveform is fixed when the sender is built; nothing the PC does
//   changes it, so both queries are pure functions of the time.
// - Both are answered by binary search over the change times, so the many
//   queries of a polling receiver cost a few comparisons each.
//
// Calls:
//   statusBits(t)   the bits it drives at t: kClockBit when the clock line
//                   is high, kDataBit when the data line is high, others 0
//   nextChange(t)   the first time after t at which statusBits changes, or kNever
//   end()           when the last bit cycle ends
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/time.h"
#include "scripts/frame_waveform.h"

namespace bench {

class FrameSender {
 public:
  static constexpr uint8_t kClockBit = 0x40;
  static constexpr uint8_t kDataBit = 0x20;
  static constexpr uint8_t kDrivenBits = kClockBit | kDataBit;

  explicit FrameSender(const FrameWaveform& waveform);

  uint8_t statusBits(Time t) const;
  Time nextChange(Time t) const;
  Time end() const { return end_; }

 private:
  // The index of the first change after t.
  size_t firstChangeAfter(Time t) const;

  // Change times in increasing order, and the bits from each on; changes that
  // leave the bits as they were are dropped, so each entry is a real change.
  std::vector<Time> times_;
  std::vector<uint8_t> bits_;
  Time end_;
};

}  // namespace bench
