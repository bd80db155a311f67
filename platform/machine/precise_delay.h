#pragma once
// The real PC's millisecond delay, on the monotonic clock.
//
// Principles of operation:
// - The deadline is absolute, taken when the call starts: a sleep cut short
//   by a signal resumes towards the same moment, and the wait is never early.
// - The thread sleeps until a margin before the deadline and spins the rest.
//   The margin is what the scheduler's wake-ups have lately been late by:
//   the kMarginQuantile of the last kWakeSamples sleeps (a quantile, not a
//   mean, which a single preempted wake-up would drag up). Most delays then
//   wake just before their deadline and spin a few microseconds; the rest
//   wake a little after it. allowPreciseSleeps() narrows the kernel's timer
//   slack, which otherwise lets a sleep end up to 50 us late.
//
//   allowPreciseSleeps()  once, at start
//   preciseDelay(ms)      returns at the first clock reading at or after the
//                         call's moment plus ms milliseconds
//   WakeMargin            the adaptive margin itself, fed with lateness:
//                         margin() the spin before a deadline, ns;
//                         wokeLate(ns) one sleep's lateness
#include <array>
#include <cstdint>

namespace platform {

class WakeMargin {
 public:
  static constexpr int kWakeSamples = 32;
  static constexpr int kMarginQuantile = 24;  // of 32: three wake-ups in four come within the margin
  static constexpr int64_t kStartMargin = 50'000, kMinMargin = 1'000, kMaxMargin = 500'000;  // ns

  WakeMargin() { late_.fill(kStartMargin); }
  int64_t margin() const { return margin_; }
  void wokeLate(int64_t ns);

 private:
  std::array<int64_t, kWakeSamples> late_;
  int next_ = 0;
  int64_t margin_ = kStartMargin;
};

void allowPreciseSleeps();
void preciseDelay(uint16_t ms);

}  // namespace platform
