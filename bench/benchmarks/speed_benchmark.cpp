// How much faster than real time the bench runs, as a ratio of virtual to
// real seconds, for the runs whose speed matters, and what its records cost.
//
// Each iteration runs the bench twice, once without records and once with
// them (--out, with the whole port log), in turn the one first and the
// other, so that the host's slower and faster phases fall on both alike.
// So do the cores a run lands on: the bench and its program pass each
// question and answer through shared memory, and on a virtual machine two
// cores far apart in the host make a run up to 40 % slower, for several runs
// in a row. A row runs pairs for 6 s, so that the few pairs whose two runs
// landed apart do not decide its median.
// A row's time is that of the pair. Its counters:
//   virtual_s                 the virtual time of the run
//   virtual_per_real          virtual by real time, without records
//   virtual_per_real_records  the same with them
//   records_cost              the run with records by the one without, the
//                             median over the pairs
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bench_harness.h"

namespace {

using testsupport::runBench;

double median(std::vector<double> values) {
  auto middle = values.begin() + static_cast<long>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  if (values.size() % 2 == 1) return *middle;
  return (*middle + *std::max_element(values.begin(), middle)) / 2;
}

void measure(benchmark::State& state, const std::vector<std::string>& args,
             const std::map<std::string, std::string>& files) {
  auto probe = runBench(args, files, true);
  if (probe.status != 0) {
    state.SkipWithError(probe.errors.c_str());
    return;
  }
  double virtualSeconds = probe.program()["time"].get<double>();
  std::filesystem::remove_all(probe.folder);
  double totals[2] = {0, 0};  // real seconds without records, with them
  std::vector<double> costs;
  bool recordsFirst = false;
  for (auto _ : state) {
    double seconds[2] = {0, 0};
    for (bool records : {recordsFirst, !recordsFirst}) {
      auto start = std::chrono::steady_clock::now();
      auto run = runBench(args, files, records);
      seconds[records] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      totals[records] += seconds[records];
      if (run.status != 0) state.SkipWithError(run.errors.c_str());
      std::filesystem::remove_all(run.folder);  // the records of long runs fill a disk soon
    }
    costs.push_back(seconds[1] / seconds[0]);
    recordsFirst = !recordsFirst;
  }
  if (costs.empty()) return;
  auto pairs = static_cast<double>(costs.size());
  state.counters["virtual_s"] = virtualSeconds;
  state.counters["virtual_per_real"] = virtualSeconds * pairs / totals[0];
  state.counters["virtual_per_real_records"] = virtualSeconds * pairs / totals[1];
  state.counters["records_cost"] = median(costs);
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
  measure(state, {"--until", "60", testsupport::testProgram("idle_poller")}, {});
}

// Reads all 63 addressable cells, writes each, and reads them back.
void CellprogReadWriteReadBack(benchmark::State& state) {
  std::string keys;
  for (int pass = 0; pass < 3; ++pass)
    for (int cell = 0; cell < 63; ++cell) {
      keys += pass == 1 ? "\"2" + std::to_string(cell) + "\" Enter \"" + std::to_string(4096 + cell) + "\" Enter"
                        : "\"1" + std::to_string(cell) + "\" Enter";
      keys += " \" \"\n";
    }
  keys += "Esc\n";
  measure(state, {"--keys", "keys.txt", "cellprog"}, {{"keys.txt", keys}});
}

// Two comwatch on one line, idle: NUL probes and answers both ways.
void TwoIdleComwatchSixtySeconds(benchmark::State& state) {
  measure(
      state,
      {"--until", "60", "--keys", "1:keys.txt", "--keys", "2:keys.txt", "--line", "1:1-2:1", "comwatch", "comwatch"},
      {{"keys.txt", "\"1\" Enter \"1\" Enter"}});
}

// comchat receiving a byte stream at 115200 bits per second without a pause.
void ComchatReceivingAt115200(benchmark::State& state) {
  std::string stream = "speed=115200\n";
  for (int line = 0; line < 500; ++line) stream += "\"The quick brown fox jumps over the lazy dog.\" 0x0d 0x0a\n";
  measure(state, {"--until", "2", "--keys", "keys.txt", "--peer", "1:1:peer.txt", "comchat"},
          {{"keys.txt", "\"1\" Enter \"1\" Enter"}, {"peer.txt", stream}});
}

// comwatch against a peer at 9600 that answers its probes, with a line from
// the peer every 7 s, a key every 11 s and the cable pulled for 2 s every
// minute, for 10 minutes.
void ComwatchPeerWithCutsTenMinutes(benchmark::State& state) {
  std::ostringstream peer, keys;
  peer << "speed=9600 echo-nul\n";
  keys << "\"1\" Enter \"5\" Enter\n";
  for (int t = 7, n = 0; t < 600; t += 7, ++n) peer << '@' << t << " \"line " << n << " from the peer\" 0x0d 0x0a\n";
  for (int t = 11; t < 600; t += 11) keys << '@' << t << " \"k\"\n";
  std::vector<std::string> args = {"--until", "600", "--keys", "keys.txt", "--peer", "1:1:peer.txt"};
  for (int t = 60; t < 600; t += 60) {
    std::ostringstream cut;
    cut << "1:1@" << t << ".5-" << t + 2 << ".5";
    args.insert(args.end(), {"--cut", cut.str()});
  }
  args.push_back("comwatch");
  measure(state, args, {{"peer.txt", peer.str()}, {"keys.txt", keys.str()}});
}

}  // namespace

BENCHMARK(ComwatchPeerWithCutsTenMinutes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(6);
BENCHMARK(TwoIdleComwatchSixtySeconds)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(6);
BENCHMARK(ComchatReceivingAt115200)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(6);
BENCHMARK(CellprogReadWriteReadBack)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(6);
BENCHMARK(LptrecvTenThousandFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(6);
BENCHMARK(IdlePollSixtySeconds)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(6);
BENCHMARK_MAIN();
