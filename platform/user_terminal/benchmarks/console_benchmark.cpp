// What the terminal console costs a program: kbhit with no key waiting, and
// console output drawn at once (a terminal echoing one received byte). The
// console runs on a pseudo-terminal of its own whose output is read and
// dropped, as a fast terminal emulator would.
#include <benchmark/benchmark.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "console/screen.h"
#include "machine/console_device.h"

namespace {

platform::Screen screen;
std::unique_ptr<platform::ConsoleDevice> console;

void keyWaitingWithNoKey(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(console->keyWaiting());
}
BENCHMARK(keyWaitingWithNoKey);

void echoOneByte(benchmark::State& state) {
  int echoed = 0;
  for (auto _ : state) {
    screen.consolePut(static_cast<uint8_t>('a' + echoed % 26));
    if (++echoed % 1000 == 0) screen.clrscr();
    console->screenChanged();
  }
}
BENCHMARK(echoOneByte);

void screenChangedWithNothingNew(benchmark::State& state) {
  for (auto _ : state) console->screenChanged();
}
BENCHMARK(screenChangedWithNothingNew);

// Runs the benchmarks with the pseudo-terminal as the controlling terminal;
// their report goes to the standard output this program was given, not to it.
int runOnTerminal(int slave, int argc, char** argv) {
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  setenv("TERM", "xterm-256color", 1);
  screen.reset();
  std::string error;
  console = platform::openConsoleDevice(screen, error);
  if (console == nullptr) {
    std::fprintf(stderr, "console_benchmark: %s\n", error.c_str());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  console->restore("return", "");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int master, slave;
  winsize size{};
  size.ws_row = 30;
  size.ws_col = 100;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    std::perror("console_benchmark: openpty");
    return 1;
  }
  pid_t child = fork();
  if (child == 0) {
    close(master);
    _exit(runOnTerminal(slave, argc, argv));
  }
  close(slave);
  char drained[4096];
  while (read(master, drained, sizeof drained) > 0) {
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
