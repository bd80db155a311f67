// How much faster than real time the bench runs, as a ratio of virtual to
// real seconds, for the runs whose speed matters.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench_harness.h"

namespace {

using testsupport::runBench;

void measure(benchmark::State& state, const std::vector<std::string>& args,
             const std::map<std::string, std::string>& files) {
  double virtualSeconds = 0, realSeconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    auto run = runBench(args, files, true);
    realSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (run.status != 0) state.SkipWithError(run.errors.c_str());
    virtualSeconds += run.program()["time"].get<double>();
  }
  state.counters["virtual_s"] = virtualSeconds / state.iterations();
  state.counters["virtual_per_real"] = virtualSeconds / realSeconds;
}

void LptrecvTenThousandFrames(benchmark::State& state) {
  std::string frames = "high=50us low=50us\n";
  for (int i = 0; i < 10000; ++i) {
    char byte[4];
    std::snprintf(byte, sizeof byte, "%02x ", i % 256);
    frames += byte;
  }
  // The key comes right after the last frame: 10,000 frames of 1.1 ms.
  measure(state, {"--frames", "frames.txt", "--keys", "keys.txt", "lptrecv"},
          {{"frames.txt", frames}, {"keys.txt", "@11.0001 Enter"}});
}

void IdlePollSixtySeconds(benchmark::State& state) {
  measure(state, {"--until", "60", testsupport::builtProgram("idle_poller")}, {});
}

}  // namespace

BENCHMARK(LptrecvTenThousandFrames)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(IdlePollSixtySeconds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
