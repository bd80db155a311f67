// The real PC's delay is never early, also when a signal cuts its sleep short.
// (How late it is, and what it costs, is measured by delay_benchmark.)
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/time.h>

#include <chrono>

#include "machine/precise_delay.h"

namespace {

using Clock = std::chrono::steady_clock;

std::chrono::nanoseconds timed(uint16_t ms) {
  auto start = Clock::now();
  platform::preciseDelay(ms);
  return Clock::now() - start;
}

TEST(PreciseDelay, NeverReturnsBeforeItsMilliseconds) {
  platform::allowPreciseSleeps();
  for (uint16_t ms : {0, 1, 1, 2, 3, 5, 10}) EXPECT_GE(timed(ms), std::chrono::milliseconds(ms)) << ms;
}

volatile sig_atomic_t interruptions = 0;

TEST(PreciseDelay, ASignalDuringTheSleepDoesNotEndItEarly) {
  struct sigaction action {};
  action.sa_handler = [](int) { interruptions = interruptions + 1; };
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: the sleep returns EINTR
  struct sigaction previous {};
  sigaction(SIGALRM, &action, &previous);
  itimerval every2ms{{0, 2000}, {0, 2000}};
  setitimer(ITIMER_REAL, &every2ms, nullptr);
  auto waited = timed(20);
  itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &previous, nullptr);
  EXPECT_GT(interruptions, 0);
  EXPECT_GE(waited, std::chrono::milliseconds(20));
}

}  // namespace
