#include "machine/precise_delay.h"

#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;  // the monotonic clock

int64_t now() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

// Sleeps until the monotonic clock reads `at`; the sleep goes on towards the
// same moment after a signal.
void sleepUntil(int64_t at) { std::this_thread::sleep_until(Clock::time_point(std::chrono::nanoseconds(at))); }

WakeMargin delayMargin;  // one program thread calls delay

}  // namespace

void WakeMargin::wokeLate(int64_t ns) {
  late_[next_] = std::clamp(ns, int64_t{0}, kMaxMargin);
  next_ = (next_ + 1) % kWakeSamples;
  std::array<int64_t, kWakeSamples> sorted = late_;
  std::nth_element(sorted.begin(), sorted.begin() + kMarginQuantile, sorted.end());
  margin_ = std::clamp(sorted[kMarginQuantile], kMinMargin, kMaxMargin);
}

void allowPreciseSleeps() { prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); }

void preciseDelay(uint16_t ms) {
  const int64_t deadline = now() + int64_t{ms} * 1'000'000;
  const int64_t wake = deadline - delayMargin.margin();
  if (now() < wake) {
    sleepUntil(wake);
    delayMargin.wokeLate(now() - wake);
  }
  while (now() < deadline) __builtin_ia32_pause();
}

}  // namespace platform
