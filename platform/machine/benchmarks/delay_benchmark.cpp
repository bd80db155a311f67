// The real PC's delay: how late delay(1) and delay(10) return (median, 99th
// and 99.9th percentile, maximum, and how many returned early), and how much
// of each is spent on the processor rather than asleep. Then how late the
// scheduler wakes a plain 1 ms sleep in poll(), as the raw ports' idle
// line status polls sleep: its 99.9th percentile is the wake-up tail that
// line_status_pacing.h allows for.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "machine/precise_delay.h"

namespace {

// Nanoseconds of the monotonic clock.
int64_t wallNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Nanoseconds this thread has spent on the processor, in user and system mode.
int64_t cpuNow() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  auto ns = [](const timeval& t) { return (t.tv_sec * 1'000'000LL + t.tv_usec) * 1000; };
  return ns(usage.ru_utime) + ns(usage.ru_stime);
}

// Lateness in ns, sorted, as the benchmark's counters.
void report(benchmark::State& state, std::vector<int64_t>& late) {
  std::sort(late.begin(), late.end());
  auto microseconds = [](int64_t ns) { return static_cast<double>(ns) / 1000.0; };
  state.counters["late_median_us"] = microseconds(late[late.size() / 2]);
  state.counters["late_p99_us"] = microseconds(late[late.size() * 99 / 100]);
  state.counters["late_p99.9_us"] = microseconds(late[late.size() * 999 / 1000]);
  state.counters["late_max_us"] = microseconds(late.back());
  state.counters["early"] =
      static_cast<double>(std::count_if(late.begin(), late.end(), [](int64_t l) { return l < 0; }));
}

void lateness(benchmark::State& state) {
  const uint16_t ms = static_cast<uint16_t>(state.range(0));
  platform::allowPreciseSleeps();
  std::vector<int64_t> late;
  int64_t cpu = 0, wall = 0;
  for (auto _ : state) {
    int64_t cpuStart = cpuNow();
    int64_t start = wallNow();
    platform::preciseDelay(ms);
    int64_t end = wallNow();
    cpu += cpuNow() - cpuStart;
    wall += end - start;
    late.push_back(end - start - int64_t{ms} * 1'000'000);
  }
  report(state, late);
  state.counters["cpu_percent"] = 100.0 * static_cast<double>(cpu) / static_cast<double>(wall);
}

void idleSleepWakeup(benchmark::State& state) {
  platform::allowPreciseSleeps();
  std::vector<int64_t> late;
  for (auto _ : state) {
    int64_t start = wallNow();
    poll(nullptr, 0, 1);  // as the raw ports' idle wait sleeps
    late.push_back(wallNow() - start - 1'000'000);
  }
  report(state, late);
}

// A few thousand calls each: 3000 of delay(1), 2000 of delay(10), 5000 sleeps.
BENCHMARK(lateness)->Arg(1)->Iterations(3000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(lateness)->Arg(10)->Iterations(2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(idleSleepWakeup)->Iterations(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
