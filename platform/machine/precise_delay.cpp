#include "machine/precise_delay.h"

#include <sys/prctl.h>
#include <time.h>

#include <cerrno>

namespace platform {

namespace {

constexpr int64_t kNanosecondsPerSecond = 1'000'000'000;

int64_t nanoseconds(const timespec& t) { return t.tv_sec * kNanosecondsPerSecond + t.tv_nsec; }

timespec timespecOf(int64_t ns) {
  return {static_cast<time_t>(ns / kNanosecondsPerSecond), static_cast<long>(ns % kNanosecondsPerSecond)};
}

int64_t now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return nanoseconds(t);
}

}  // namespace

void allowPreciseSleeps() { prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); }

void preciseDelay(uint16_t ms) {
  const int64_t deadline = now() + int64_t{ms} * 1'000'000;
  const timespec wake = timespecOf(deadline - kSpinMargin);
  if (now() < deadline - kSpinMargin) {
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
    }
  }
  while (now() < deadline) __builtin_ia32_pause();
}

}  // namespace platform
