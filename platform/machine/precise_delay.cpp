#include "machine/precise_delay.h"

#include <sys/prctl.h>

#include <chrono>
#include <thread>

namespace platform {

void allowPreciseSleeps() { prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); }

// The steady clock is the monotonic clock; its sleep resumes by itself after
// a signal, towards the same moment.
void preciseDelay(uint16_t ms) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
  const Clock::time_point wake = deadline - std::chrono::nanoseconds(kSpinMargin);
  if (Clock::now() < wake) std::this_thread::sleep_until(wake);
  while (Clock::now() < deadline) __builtin_ia32_pause();
}

}  // namespace platform
