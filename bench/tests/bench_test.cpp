// The bench's own contract: how runs end, script and usage errors,
// determinism, and what a misbehaving program does to a run.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <future>

#include "bench_harness.h"

namespace {

using testsupport::builtProgram;
using testsupport::runBench;

TEST(BenchRun, KeysReachTheProgramWithTheCodesOfAPcKeyboard) {
  auto run = runBench({"--keys", "keys.txt", builtProgram("key_echo")},
                      {{"keys.txt", "\"Aб\" Enter Esc Backspace Up F1 F12 0x00 # comment\n\"q\"\n"}});
  ASSERT_EQ(run.status, 0) << run.errors;
  auto program = run.program();
  EXPECT_EQ(program["how"], "return");
  EXPECT_EQ(program["status"], 0);
  EXPECT_EQ(program["screen"][0], "65 161 13 27 8 0 72 0 59 0 134 0 113");
}

TEST(BenchRun, TimedKeysArriveAtTheirVirtualTime) {
  auto run = runBench({"--keys", "keys.txt", builtProgram("key_echo")}, {{"keys.txt", "@2.5 \"q\""}});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_DOUBLE_EQ(run.program()["time"].get<double>(), 2.5);
}

TEST(BenchRun, AWaitForAKeyThatNeverComesEndsTheRun) {
  auto run = runBench({"--keys", "keys.txt", builtProgram("key_echo")}, {{"keys.txt", "\"ab\""}});
  ASSERT_EQ(run.status, 0) << run.errors;
  auto program = run.program();
  EXPECT_EQ(program["how"], "stopped");
  EXPECT_EQ(program["why"], "waiting for a key that will never come");
  EXPECT_EQ(program["screen"][0], "97 98");
}

TEST(BenchRun, TheTimeLimitStopsAPollingProgramAtThatTime) {
  auto run = runBench({"--until", "60", builtProgram("idle_poller")}, {}, true);
  ASSERT_EQ(run.status, 0) << run.errors;
  auto program = run.program();
  EXPECT_EQ(program["how"], "stopped");
  EXPECT_EQ(program["why"], "time limit");
  EXPECT_DOUBLE_EQ(program["time"].get<double>(), 60.0);
}

TEST(BenchRun, APollOfInputsThatCannotChangeEndsTheRun) {
  auto run = runBench({builtProgram("idle_poller")});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.program()["how"], "stopped");
  EXPECT_EQ(run.program()["why"], "waiting for input that will never come");
}

TEST(BenchRun, ACrashIsReportedAndWhatCameBeforeItKept) {
  auto run = runBench({builtProgram("crasher")});
  ASSERT_EQ(run.status, 0) << run.errors;
  auto program = run.program();
  EXPECT_EQ(program["how"], "signal");
  EXPECT_EQ(program["status"], 128 + 11);
  EXPECT_EQ(program["screen"][0], "about to crash");
  EXPECT_DOUBLE_EQ(program["time"].get<double>(), 0.005001);
  EXPECT_EQ(run.portLog(), std::vector<std::string>{"0 1 out 80 12"});
}

TEST(BenchRun, AProgramHungOutsideThePlatformIsStoppedByTheWatchdog) {
  auto run = runBench({"--watchdog", "1", builtProgram("hanger")});
  ASSERT_EQ(run.status, 0) << run.errors;
  auto program = run.program();
  EXPECT_EQ(program["how"], "stopped");
  EXPECT_NE(program["why"].get<std::string>().find("no virtual progress"), std::string::npos);
  EXPECT_EQ(run.portLog(), std::vector<std::string>{"0 1 out 80 34"});
}

TEST(BenchRun, AProgramFloodingTheChannelIsStopped) {
  auto run = runBench({builtProgram("flooder")});
  ASSERT_EQ(run.status, 0) << run.errors;
  auto program = run.program();
  EXPECT_EQ(program["how"], "stopped");
  EXPECT_EQ(program["why"], "flooded the bench channel");
  EXPECT_EQ(run.portLog(), std::vector<std::string>{"0 1 out 80 56"});
}

TEST(Programs, OutsideTheBenchSayWhyInOneLineAndTouchNothing) {
  std::string command = builtProgram("lptrecv") + " 2>&1 </dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string said;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe)) said += buffer;
  int status = pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0);
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("pcbench"), std::string::npos) << said;
}

TEST(BenchRun, TheSameRunTwiceGivesTheSameRecords) {
  std::map<std::string, std::string> files = {
      {"frames.txt", "a5 07 badparity:3c high=3us low=7us 00 bits:1101 badstop:81 pause=1ms ff"},
      {"keys.txt", "@0.01 0x20"}};
  std::vector<std::string> args = {"--frames", "frames.txt", "--keys", "keys.txt", "lptrecv"};
  auto first = runBench(args, files);
  auto second = runBench(args, files);
  ASSERT_EQ(first.status, 0) << first.errors;
  EXPECT_EQ(first.file("program-1.json"), second.file("program-1.json"));
  EXPECT_EQ(first.file("ports.log"), second.file("ports.log"));
  EXPECT_GT(first.portLog().size(), 100u);
}

// Two terminals at 115200 chatting: how far each has come when the other
// asks varies from run to run (five at once here), the port log does not.
TEST(BenchRun, TwoChattingTerminalsGiveTheSamePortLogEveryRun) {
  std::map<std::string, std::string> files = {
      {"one.txt", "\"1\" Enter \"1\" Enter @2 \"Hello from one\" Enter @9 \"again\" Enter"},
      {"two.txt", "\"1\" Enter \"1\" Enter @4 \"Hi from two\" Enter @12 \"bye\" Enter"}};
  std::vector<std::string> args = {"--until", "20", "--keys", "1:one.txt", "--keys", "2:two.txt",
                                   "--line", "1:1-2:1", "comchat", "comchat"};
  std::vector<std::future<testsupport::BenchRun>> runs;
  for (int run = 0; run < 5; ++run) runs.push_back(std::async(std::launch::async, [&] { return runBench(args, files); }));
  auto first = runs[0].get();
  ASSERT_EQ(first.status, 0) << first.errors;
  EXPECT_NE(first.file("ports.log").find(" 2 repeats "), std::string::npos);
  for (int run = 1; run < 5; ++run) EXPECT_EQ(runs[run].get().file("ports.log"), first.file("ports.log")) << "run " << run;
}

struct BadInput {
  const char* name;
  std::vector<std::string> args;
  std::map<std::string, std::string> files;
  const char* says;
  friend void PrintTo(const BadInput& b, std::ostream* os) { *os << b.name; }
};

class BenchRefuses : public testing::TestWithParam<BadInput> {};

TEST_P(BenchRefuses, WithOneClearLineAndNothingRun) {
  const BadInput& bad = GetParam();
  auto run = runBench(bad.args, bad.files, false);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
  EXPECT_NE(run.errors.find(bad.says), std::string::npos) << run.errors;
  EXPECT_FALSE(std::filesystem::exists(run.folder / "out" / "program-1.json"));
}

INSTANTIATE_TEST_SUITE_P(
    BadInputs, BenchRefuses,
    testing::Values(
        BadInput{"KeyScriptToken", {"--out", "out", "--keys", "k.txt", "lptrecv"}, {{"k.txt", "\"a\"\n Entr"}}, "k.txt:2: Entr"},
        BadInput{"KeyScriptString", {"--keys", "k.txt", "lptrecv"}, {{"k.txt", "\"abc"}}, "k.txt:1"},
        BadInput{"FrameScript", {"--frames", "f.txt", "lptrecv"}, {{"f.txt", "a5\nzz"}}, "f.txt:2: zz"},
        BadInput{"MissingFile", {"--keys", "nowhere.txt", "lptrecv"}, {}, "nowhere.txt"},
        BadInput{"UnknownProgram", {"notaprogram"}, {}, "unknown program 'notaprogram'"},
        BadInput{"OutIsAFile", {"--out", "taken", "lptrecv"}, {{"taken", "x"}}, "output folder"},
        BadInput{"UnknownOption", {"--frobnicate", "lptrecv"}, {}, "unknown option --frobnicate"},
        BadInput{"ProgramNumber", {"--keys", "2:k.txt", "lptrecv"}, {{"k.txt", ""}}, "no program 2"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
