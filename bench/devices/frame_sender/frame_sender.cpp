#include "devices/frame_sender/frame_sender.h"

#include <algorithm>

namespace bench {

FrameSender::FrameSender(const FrameWaveform& waveform) : end_(waveform.end) {
  for (const LineChange& change : waveform.changes) {
    uint8_t bits = (change.clock ? kClockBit : 0) | (change.data ? kDataBit : 0);
    // Of several changes at one time the last holds.
    if (!times_.empty() && times_.back() == change.at) {
      times_.pop_back();
      bits_.pop_back();
    }
    if (bits != (bits_.empty() ? kDrivenBits : bits_.back())) {
      times_.push_back(change.at);
      bits_.push_back(bits);
    }
  }
}

size_t FrameSender::firstChangeAfter(Time t) const {
  return static_cast<size_t>(std::upper_bound(times_.begin(), times_.end(), t) - times_.begin());
}

uint8_t FrameSender::statusBits(Time t) const {
  size_t next = firstChangeAfter(t);
  return next == 0 ? kDrivenBits : bits_[next - 1];
}

Time FrameSender::nextChange(Time t) const {
  size_t next = firstChangeAfter(t);
  return next == times_.size() ? kNever : times_[next];
}

}  // namespace bench
