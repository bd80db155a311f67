// How much memory the bench takes: for a large script, against the script's
// size, the most heap held at once while it parses the script and builds the
// device that plays it, counted by the allocation functions below; and for
// long runs and heavy traffic, pcbench's peak resident set (peak_rss_mb), which
// must not grow with the run's length or its bytes.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "bench_harness.h"

#include "devices/frame_sender/frame_sender.h"
#include "scripts/frame_script.h"

namespace {

std::atomic<size_t> heldBytes{0}, peakBytes{0};

void* allocate(size_t size) {
  // Each block carries its size in front, so that delete can count it back.
  constexpr size_t kHeader = alignof(std::max_align_t);
  void* block = std::malloc(size + kHeader);
  if (!block) throw std::bad_alloc();
  *static_cast<size_t*>(block) = size;
  size_t held = heldBytes += size;
  for (size_t peak = peakBytes; held > peak && !peakBytes.compare_exchange_weak(peak, held);) {
  }
  return static_cast<char*>(block) + kHeader;
}

void release(void* pointer) {
  if (!pointer) return;
  void* block = static_cast<char*>(pointer) - alignof(std::max_align_t);
  heldBytes -= *static_cast<size_t*>(block);
  std::free(block);
}

// A frame script of 1 MiB: good frames, three bytes of text each.
void FrameScriptOfOneMebibyte(benchmark::State& state) {
  std::string frames;
  for (int i = 0; frames.size() + 3 <= (1 << 20); ++i) {
    char byte[4];
    std::snprintf(byte, sizeof byte, "%02x ", i % 256);
    frames += byte;
  }
  size_t peakAbove = 0;
  for (auto _ : state) {
    size_t before = heldBytes;
    peakBytes = before;
    {
      bench::FrameSender sender(bench::parseFrameScript(frames, "frames.txt"));
      benchmark::DoNotOptimize(sender.end());
    }
    peakAbove = std::max(peakAbove, peakBytes - before);
  }
  state.counters["script_bytes"] = static_cast<double>(frames.size());
  state.counters["peak_heap_bytes"] = static_cast<double>(peakAbove);
  state.counters["peak_per_script_byte"] = static_cast<double>(peakAbove) / static_cast<double>(frames.size());
}

// Starts pcbench in `folder` with `args`, on a pseudo-terminal when
// `terminal` is given (its master then goes there), with standard input,
// output and error elsewhere to /dev/null.
pid_t startPcbench(const std::filesystem::path& folder, const std::vector<std::string>& args, int* terminal) {
  std::vector<std::string> argv = {testsupport::builtProgram("pcbench")};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  winsize size{};
  size.ws_row = 30;
  size.ws_col = 110;
  const pid_t pid = terminal ? forkpty(terminal, nullptr, nullptr, &size) : fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    if (!terminal) {
      const int null = open("/dev/null", O_RDWR);
      for (int fd = 0; fd < 3; ++fd) dup2(null, fd);
    }
    setenv("TERM", "xterm", 1);
    execv(raw[0], raw.data());
    _exit(127);
  }
  return pid;
}

// Its peak resident set in MB once it has ended, or a negative number when
// it failed.
double peakRssOnceEnded(pid_t pid) {
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return static_cast<double>(usage.ru_maxrss) / 1024;
}

void reportPeak(benchmark::State& state, double peak) {
  if (peak < 0) state.SkipWithError("pcbench failed");
  state.counters["peak_rss_mb"] = peak;
}

double peakOfScriptedRun(const std::vector<std::string>& args, const std::map<std::string, std::string>& files) {
  const std::filesystem::path folder = testsupport::benchFolder(files);
  std::vector<std::string> all = {"--batch"};
  all.insert(all.end(), args.begin(), args.end());
  const double peak = peakRssOnceEnded(startPcbench(folder, all, nullptr));
  std::filesystem::remove_all(folder);
  return peak;
}

const char* const kPortAndSpeed = "\"1\" Enter \"5\" Enter\n";  // COM1 at 9600

// Two comwatch on one null-modem line, idle for 80,000 virtual seconds (most
// of a day): each probes the other every 50 ms and answers its probes.
void TwoIdleComwatchFor80000Seconds(benchmark::State& state) {
  for (auto _ : state)
    reportPeak(state, peakOfScriptedRun({"--until", "80000", "--line", "1:1-2:1", "--keys", "1:keys.txt", "--keys",
                                         "2:keys.txt", "comwatch", "comwatch"},
                                        {{"keys.txt", kPortAndSpeed}}));
}

// The same for 8,000 s with every record written (the port log alone takes
// some 60 MB of disk).
void TwoIdleComwatchFor8000SecondsWithRecords(benchmark::State& state) {
  for (auto _ : state)
    reportPeak(state, peakOfScriptedRun({"--until", "8000", "--out", "out", "--line", "1:1-2:1", "--keys", "1:keys.txt",
                                         "--keys", "2:keys.txt", "comwatch", "comwatch"},
                                        {{"keys.txt", kPortAndSpeed}}));
}

// comchat receiving 936,000 bytes from a scripted peer at 9600, back to back,
// with every record written.
void ComchatReceiving936000BytesFromAPeer(benchmark::State& state) {
  std::string peer = "speed=9600\n";
  for (int line = 0; line < 15600; ++line) {
    peer += '"';
    for (int i = 0; i < 60; ++i) peer += static_cast<char>('a' + (line + i) % 26);
    peer += "\"\n";
  }
  for (auto _ : state)
    reportPeak(state, peakOfScriptedRun({"--until", "1200", "--out", "out", "--keys", "keys.txt", "--peer",
                                         "1:1:peer.txt", "comchat"},
                                        {{"keys.txt", kPortAndSpeed}, {"peer.txt", peer}}));
  state.counters["peer_bytes"] = 936000;
}

// A host writing to a bridged comchat at 115200 as fast as the bridge takes
// it, for 20 s of wall clock (the bridge is paced, at some 11.5 kB/s), with
// every record written; host_bytes is what it wrote.
void HostFloodingComchatThroughThePtyBridge(benchmark::State& state) {
  const std::filesystem::path folder = testsupport::benchFolder({{"keys.txt", "\"1\" Enter \"1\" Enter\n"}});
  size_t written = 0;
  for (auto _ : state) {
    int terminal = -1;
    const pid_t pid = startPcbench(
        folder, {"--interactive", "--out", "out", "--keys", "keys.txt", "--pty", "1:1=com1", "comchat"}, &terminal);
    // What it draws is read and dropped, so that it never waits on its terminal.
    auto drain = [terminal] {
      char bytes[65536];
      for (pollfd p{terminal, POLLIN, 0}; poll(&p, 1, 0) > 0 && read(terminal, bytes, sizeof bytes) > 0;) {
      }
    };
    while (!testsupport::waitForFile(folder / "com1", 0.01)) drain();
    const int host = open((folder / "com1").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios raw{};
    tcgetattr(host, &raw);
    cfmakeraw(&raw);
    tcsetattr(host, TCSANOW, &raw);
    char block[4096];
    for (size_t i = 0; i < sizeof block; ++i) block[i] = static_cast<char>('a' + i % 26);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
      drain();
      const ssize_t n = write(host, block, sizeof block);
      if (n > 0) written += static_cast<size_t>(n);
      else usleep(2000);
    }
    close(host);
    const char leave = 0x1d;  // Ctrl-]
    if (write(terminal, &leave, 1) != 1) state.SkipWithError("cannot type on the terminal");
    auto ended = [pid] {
      siginfo_t info{};
      return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
    };
    for (int i = 0; i < 500 && !ended(); ++i) {
      drain();
      usleep(10000);
    }
    reportPeak(state, peakRssOnceEnded(pid));
    close(terminal);
  }
  state.counters["host_bytes"] = static_cast<double>(written);
  std::filesystem::remove_all(folder);
}

}  // namespace

void* operator new(size_t size) { return allocate(size); }
void* operator new[](size_t size) { return allocate(size); }
void operator delete(void* pointer) noexcept { release(pointer); }
void operator delete[](void* pointer) noexcept { release(pointer); }
void operator delete(void* pointer, size_t) noexcept { release(pointer); }
void operator delete[](void* pointer, size_t) noexcept { release(pointer); }

BENCHMARK(FrameScriptOfOneMebibyte)->Unit(benchmark::kMillisecond);
BENCHMARK(TwoIdleComwatchFor80000Seconds)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(TwoIdleComwatchFor8000SecondsWithRecords)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(ComchatReceiving936000BytesFromAPeer)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(HostFloodingComchatThroughThePtyBridge)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_MAIN();
