#include "machine/precise_delay.h"

#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <cerrno>

namespace platform {

namespace {

int64_t now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}

// Sleeps until the monotonic clock reads `at`, going on after a signal.
void sleepUntil(int64_t at) {
  const timespec until{static_cast<time_t>(at / 1'000'000'000), static_cast<long>(at % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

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
