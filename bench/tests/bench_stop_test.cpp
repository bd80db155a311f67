// How runs stop: the screen kept at a time limit is the one of that time;
// leaving, a stop signal or the watchdog first carry out what the programs
// sent; a program ends with its process and dies with the bench; what it
// writes to standard error is kept off the screen.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "bench_harness.h"

namespace {

using testsupport::testProgram;
using testsupport::runBench;
using testsupport::runOnTerminal;

constexpr const char* kEnabled = "Запись и стирание разрешены";  // cellprog's status line
constexpr const char* kDone = "Операция выполнена";

bool shows(const testsupport::BenchRun& run, const std::string& text) {
  return run.screenText().find(text) != std::string::npos;
}

std::string seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", s);
  return text;
}

pid_t pidIn(const std::filesystem::path& file) {
  pid_t pid = -1;
  std::ifstream(file) >> pid;
  return pid;
}

// Whether the process is gone within a few seconds.
bool ends(pid_t pid) {
  for (int i = 0; i < 400 && testsupport::processRuns(pid); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return !testsupport::processRuns(pid);
}

// cellprog draws `text` and then waits for a key: the screen kept at a time
// limit shows it from that moment on and not a microsecond before, also
// when the program has long run ahead (its work is port writes and delays).
struct DrawnText {
  const char* name;
  const char* keys;
  const char* text;
  double earlier;  // a limit well before the text
  friend void PrintTo(const DrawnText& c, std::ostream* os) { *os << c.name; }
};

class ScreenAtTheTimeLimit : public testing::TestWithParam<DrawnText> {};

TEST_P(ScreenAtTheTimeLimit, ShowsWhatWasDrawnByThen) {
  const DrawnText& c = GetParam();
  std::map<std::string, std::string> files = {{"keys.txt", c.keys}};
  auto unlimited = runBench({"--keys", "keys.txt", "cellprog"}, files);
  ASSERT_EQ(unlimited.status, 0) << unlimited.errors;
  ASSERT_EQ(unlimited.program()["why"], "waiting for a key that will never come");
  ASSERT_TRUE(shows(unlimited, c.text));
  double drawn = unlimited.program()["time"].get<double>();  // where it waits, the text just drawn

  for (double until : {c.earlier, drawn - 0.000001, drawn + 0.000001}) {
    auto run = runBench({"--until", seconds(until), "--keys", "keys.txt", "cellprog"}, files);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.program()["why"], until > drawn ? "waiting for a key that will never come" : "time limit");
    EXPECT_EQ(shows(run, c.text), until > drawn) << "at " << until << " s, drawn at " << drawn << " s";
    // The port log reaches the limit, and no further.
    std::istringstream last(run.portLog().back());
    double lastAccessUs = 0;
    last >> lastAccessUs;
    EXPECT_LT(lastAccessUs / 1e6, until);
    EXPECT_GT(lastAccessUs / 1e6, until - 0.011);  // the longest step is a 10 ms delay
  }
}

INSTANTIATE_TEST_SUITE_P(Cellprog, ScreenAtTheTimeLimit,
                         testing::Values(DrawnText{"StatusLineAfterStartUp", "", kEnabled, 0.2},
                                         DrawnText{"DoneAfterKey6", "\"6\"", kDone, 0.4}),
                         [](const auto& info) { return std::string(info.param.name); });

std::string chipImage() {
  std::string text;
  for (int cell = 0; cell < 64; ++cell) {
    char word[8];
    std::snprintf(word, sizeof word, "%02x%02x%c", cell, cell, cell % 8 == 7 ? '\n' : ' ');
    text += word;
  }
  return text;
}

std::string cell(const testsupport::BenchRun& run, int number) {
  std::istringstream words(run.file("eeprom.txt"));
  std::string word;
  for (int i = 0; i <= number; ++i) words >> word;
  return word;
}

// The user writes beef into cell 7 and stops the bench right after the last
// Enter: the write takes cellprog 0.8 s of port writes and delays, which it
// has sent long before the bench, following the wall clock, carried them
// out. All of it is carried out before the bench ends, and the chip holds
// what the screen reports as done.
struct Leaving {
  const char* name;
  testsupport::TerminalStep stop;
  const char* why;
  int status;
  friend void PrintTo(const Leaving& l, std::ostream* os) { *os << l.name; }
};

class LeavingDuringAWrite : public testing::TestWithParam<Leaving> {};

TEST_P(LeavingDuringAWrite, KeepsTheWriteTheScreenReportsAsDone) {
  const Leaving& leaving = GetParam();
  auto run = runOnTerminal({"--eeprom", "chip.txt", "cellprog"}, {{"chip.txt", chipImage()}},
                           {{0.4, "2"}, {0.15, "7"}, {0.15, "\r"}, {0.15, "beef"}, {0.15, "\r"}, leaving.stop});
  ASSERT_EQ(run.status, leaving.status) << run.output;
  auto program = run.program();
  EXPECT_EQ(program["how"], "stopped");
  EXPECT_EQ(program["why"], leaving.why);
  EXPECT_TRUE(shows(run, kDone)) << run.screenText();
  EXPECT_EQ(cell(run, 7), "beef");
  EXPECT_NE(run.file("eeprom.log").find("WRITE"), std::string::npos);
  // It ends at its own clock, waiting for a key after the write: ahead of
  // the wall clock, where it had run to.
  EXPECT_GT(program["time"].get<double>(), 1.5);
}

INSTANTIATE_TEST_SUITE_P(Ways, LeavingDuringAWrite,
                         testing::Values(Leaving{"CtrlBracket", {0.15, "\x1d"}, "the user left the bench", 0},
                                         Leaving{"Sigterm", {0.15, "", SIGTERM}, "pcbench got SIGTERM", 128 + SIGTERM}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LeavingAnIdleProgram, GivesTheTimeItWasLeftAt) {
  auto started = std::chrono::steady_clock::now();
  auto run = runOnTerminal({"cellprog"}, {}, {{1.0, "\x1d"}});
  double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  ASSERT_EQ(run.status, 0) << run.output;
  double time = run.program()["time"].get<double>();
  EXPECT_GT(time, 0.9);  // waiting in getch since 0.31 s; the bench's clock starts after the test's
  EXPECT_LE(time, elapsed);
  EXPECT_NE(run.output.find("[cellprog ended: stopped, the user left the bench, at "), std::string::npos);
}

// Programs waiting for a typed key go on with the wall clock to the limit,
// and are stopped there as any program at a limit is.
TEST(InteractiveRun, EndsAtTheTimeLimitWhateverItsProgramsWaitFor) {
  for (const std::vector<std::string>& programs :
       {std::vector<std::string>{"cellprog"}, std::vector<std::string>{"--line", "1:1-2:1", "comchat", "comchat"}}) {
    std::vector<std::string> args = {"--until", "0.5"};
    args.insert(args.end(), programs.begin(), programs.end());
    auto run = runOnTerminal(args, {}, {});
    ASSERT_EQ(run.status, 0) << programs.back() << "\n" << run.output;
    for (int number = 1; number <= (programs.size() == 1 ? 1 : 2); ++number) {
      EXPECT_EQ(run.program(number)["why"], "time limit") << programs.back();
      EXPECT_EQ(run.program(number)["time"], 0.5) << programs.back();
    }
  }
}

TEST(StandardError, StaysOffTheScreenAndIsShownAfterTheRun) {
  auto run = runOnTerminal({testProgram("stderr_writer")}, {}, {{0.3, "x"}});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.program()["stderr"], "a note on standard error\n");
  size_t ended = run.output.find("stderr_writer ended: return");
  ASSERT_NE(ended, std::string::npos) << run.output;
  EXPECT_GT(run.output.find("a note on standard error"), ended);  // first seen after the terminal is restored

  auto scripted = runBench({"--keys", "keys.txt", testProgram("stderr_writer")}, {{"keys.txt", "\"x\""}});
  ASSERT_EQ(scripted.status, 0) << scripted.errors;
  EXPECT_EQ(scripted.program()["stderr"], "a note on standard error\n");
  EXPECT_NE(scripted.errors.find("stderr_writer) wrote to its standard error:\na note on standard error\n"),
            std::string::npos)
      << scripted.errors;
}

// pcbench killed while its program spins outside the platform: the program
// dies with it; after a stop signal every record is written first, and
// pcbench ends by the signal.
class KilledBench : public testing::TestWithParam<int> {};

TEST_P(KilledBench, TakesItsProgramAlong) {
  int signal = GetParam();
  auto started = testsupport::startBench({"--watchdog", "100", testProgram("hanger")});
  auto pidFile = started.run.folder / "hanger.pid";
  ASSERT_TRUE(testsupport::waitForFile(pidFile, 20));
  pid_t hanger = pidIn(pidFile);
  kill(started.pid, signal);
  auto run = testsupport::finishBench(started);
  EXPECT_EQ(run.status, 128 + signal);
  EXPECT_TRUE(ends(hanger));
  if (signal == SIGKILL) {
    // Its records were being written unnamed: nothing of them is left.
    for (const auto& entry : std::filesystem::directory_iterator(run.folder / "out"))
      EXPECT_EQ(entry.path().string().find(".pcbench-tmp"), std::string::npos) << entry.path();
    return;
  }
  auto program = run.program();
  EXPECT_EQ(program["how"], "stopped");
  EXPECT_EQ(program["why"], "pcbench got " + std::string("SIG") + sigabbrev_np(signal));
  EXPECT_EQ(run.portLog(), std::vector<std::string>{"0 1 out 80 34"});
}

INSTANTIATE_TEST_SUITE_P(Signals, KilledBench, testing::Values(SIGINT, SIGTERM, SIGHUP, SIGKILL),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST(ProgramEnd, AProgramThatClosesItsSocketIsStillWatched) {
  auto run = runBench({"--watchdog", "1", testProgram("socket_closer")});
  ASSERT_EQ(run.status, 0) << run.errors;
  auto program = run.program();
  EXPECT_EQ(program["how"], "stopped");
  EXPECT_NE(program["why"].get<std::string>().find("no virtual progress"), std::string::npos);
  EXPECT_EQ(run.portLog(), std::vector<std::string>{"0 1 out 80 78"});
}

TEST(ProgramEnd, IsItsProcessEndEvenWhenAChildHoldsItsSocket) {
  auto run = runBench({testProgram("forker")});
  ASSERT_EQ(run.status, 0) << run.errors;
  auto program = run.program();
  EXPECT_EQ(program["how"], "exit");
  EXPECT_EQ(program["status"], 0);
  EXPECT_EQ(program["why"], "it ended without telling the bench");
  EXPECT_EQ(run.portLog(), std::vector<std::string>{"0 1 out 80 9a"});
  EXPECT_TRUE(ends(pidIn(run.folder / "forker-child.pid")));
}

// A process a program starts and detaches from its group (setsid) ends with
// the run all the same.
TEST(ProgramEnd, WhatItLeftDetachedEndsWithTheRun) {
  std::filesystem::path folder = testsupport::benchFolder(
      {{"detacher",
        "#!/bin/sh\nsetsid sh -c 'echo $$ > detached.tmp && mv detached.tmp detached.pid && exec sleep 300' &\n"
        "while [ ! -e detached.pid ]; do sleep 0.01; done\n"}});
  std::filesystem::permissions(folder / "detacher", std::filesystem::perms::owner_all);
  auto run = testsupport::runBenchIn(folder, {(folder / "detacher").string()});
  ASSERT_EQ(run.status, 0) << run.errors;
  const pid_t detached = pidIn(folder / "detached.pid");
  ASSERT_GT(detached, 0);
  EXPECT_TRUE(ends(detached));
}

// comwatch probes its line for ever: a scripted run without --until ends at
// the default limit, and without --out says so on standard output.
TEST(ScriptedRun, EndsAtTheDefaultLimitAndPrintsEachEnd) {
  auto run = runBench({"--keys", "keys.txt", "comwatch"}, {{"keys.txt", "\"1\" Enter \"1\" Enter"}}, false);
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.output, "[comwatch ended: stopped, time limit, at 600.000000 s; COM1 115200 8N1, 0 overruns]\n");
}

// lptrecv polls a frame sender whose first frame comes after the default
// limit: the bench's forecasts let it jump past the limit, and the port log
// keeps only the polls before it.
TEST(ScriptedRun, KeepsNoPollPastTheDefaultLimit) {
  auto run = runBench({"--frames", "frames.txt", "lptrecv"}, {{"frames.txt", "@700 a5"}});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.program()["why"], "time limit");
  EXPECT_DOUBLE_EQ(run.program()["time"].get<double>(), 600.0);
  // The last line is a read, or rounds of reads (each 1 us): none at the
  // limit or after it, the last within a round of it.
  std::istringstream last(run.portLog().back());
  long long at = 0, times = 0, reads = 0;
  std::string program, kind;
  last >> at >> program >> kind >> times >> reads;
  ASSERT_TRUE(kind == "repeats" || kind == "in") << run.portLog().back();
  long long endUs = kind == "in" ? at + 1 : at + times * reads;
  EXPECT_LE(endUs, 600'000'000);
  EXPECT_GT(endUs, 599'999'990);
}

}  // namespace
