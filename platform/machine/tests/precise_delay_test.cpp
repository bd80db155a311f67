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

namespace {

using platform::WakeMargin;

TEST(WakeMargin, FollowsWhatMostWakeUpsAreLateByNotTheOutliers) {
  WakeMargin margin;
  for (int i = 0; i < WakeMargin::kWakeSamples; ++i) margin.wokeLate(18'000 + (i % 4) * 1'000);  // 18 to 21 us
  EXPECT_EQ(margin.margin(), 21'000);                      // three in four within it
  for (int i = 0; i < 4; ++i) margin.wokeLate(5'000'000);  // preempted wake-ups, 5 ms late
  EXPECT_EQ(margin.margin(), 21'000);
  for (int i = 0; i < WakeMargin::kWakeSamples; ++i) margin.wokeLate(40'000);  // the machine got slower
  EXPECT_EQ(margin.margin(), 40'000);
  for (int i = 0; i < WakeMargin::kWakeSamples; ++i) margin.wokeLate(-5);  // a clock that reads early
  EXPECT_EQ(margin.margin(), WakeMargin::kMinMargin);
  for (int i = 0; i < WakeMargin::kWakeSamples; ++i) margin.wokeLate(5'000'000);  // always preempted
  EXPECT_EQ(margin.margin(), WakeMargin::kMaxMargin);
}

}  // namespace
