// lptrecv on the bench: frames clocked in by the sender on the printer
// status lines, output on the screen, the end through the keyboard controller.
#include <gtest/gtest.h>

#include <sstream>

#include "bench_harness.h"

namespace {

using testsupport::runBench;

// Runs lptrecv on `frames` and ends it with a key at `keyAt` seconds.
testsupport::BenchRun receive(const std::string& frames, const std::string& keys = "@0.5 Enter") {
  return runBench({"--frames", "frames.txt", "--keys", "keys.txt", "lptrecv"},
                  {{"frames.txt", frames}, {"keys.txt", keys}});
}

struct Stream {
  const char* name;
  const char* frames;
  const char* printed;  // rows 1 and 2 of the screen, trailing blanks trimmed
  friend void PrintTo(const Stream& s, std::ostream* os) { *os << s.name; }
};

class Received : public testing::TestWithParam<Stream> {};

TEST_P(Received, PrintsWhatTheFramesCarry) {
  auto run = receive(GetParam().frames);
  ASSERT_EQ(run.status, 0) << run.errors;
  auto program = run.program();
  EXPECT_EQ(program["how"], "terminated");
  EXPECT_EQ(program["status"], 0);
  std::string printed = GetParam().printed;
  EXPECT_EQ(program["screen"][0], printed.substr(0, 80));
  EXPECT_EQ(program["screen"][1], printed.size() > 80 ? printed.substr(80) : "");
  EXPECT_EQ(program["screen"][2], "");
}

INSTANTIATE_TEST_SUITE_P(
    Frames, Received,
    testing::Values(Stream{"GoodBytes", "a5 07 00 ff 80 01", "a5 7 0 ff 80 1"},
                    Stream{"StartBitOfOne", "bits:1", "Start Bit Error"},
                    Stream{"WrongParity", "badparity:00", "Parity ErrorStart Bit Error"},
                    Stream{"StopBitOfZero", "badstop:5a", "Stop Bit Error"},
                    // The parity error leaves the stop bit's cycle, taken as a start bit.
                    Stream{"ParityErrorThenStartBitError", "badparity:3c 5a", "Parity ErrorStart Bit Error5a"},
                    Stream{"StartBitErrorsUntilAZeroBit", "bits:111 3c",
                           "Start Bit ErrorStart Bit ErrorStart Bit Error3c"},
                    Stream{"MixedStream", "a5 badparity:3c 5a badstop:81 bits:11 07 high=8us low=8us ff pause=1ms 10",
                           "a5 Parity ErrorStart Bit Error5a Stop Bit ErrorStart Bit ErrorStart Bit Error7 ff 10"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Lptrecv, OutputWrapsAtTheScreenEdgeWithoutSeparators) {
  std::string frames;
  for (int i = 0; i < 30; ++i) frames += "ab ";
  auto run = receive(frames);
  ASSERT_EQ(run.status, 0) << run.errors;
  std::string expected;
  for (int i = 0; i < 30; ++i) expected += "ab ";
  auto screen = run.program()["screen"];
  EXPECT_EQ(screen[0].get<std::string>() + " " + screen[1].get<std::string>(),
            expected.substr(0, 80) + " " + expected.substr(80, 9));
}

TEST(Lptrecv, EndsOnInputBufferFullAsSoonAsAPollSeesIt) {
  auto run = receive("high=10us low=10us a5 pause=2ms 3c", "@0.001 Enter");
  ASSERT_EQ(run.status, 0) << run.errors;
  auto program = run.program();
  EXPECT_EQ(program["how"], "terminated");
  EXPECT_EQ(program["status"], 0);
  EXPECT_EQ(program["screen"][0], "a5");  // 3c comes after the end
  double time = program["time"].get<double>();
  EXPECT_GE(time, 0.001);
  EXPECT_LE(time, 0.001003);
}

TEST(Lptrecv, OutputBufferFullAloneDoesNotEndIt) {
  auto run = receive("a5 @0.01 07", "@0.001 OBF");
  ASSERT_EQ(run.status, 0) << run.errors;
  auto program = run.program();
  EXPECT_EQ(program["how"], "stopped");
  EXPECT_EQ(program["screen"][0], "a5 7");
}

TEST(Lptrecv, StartsByClearingTheScreenAndDrivingTheDataLinesHigh) {
  auto run = receive("", "@0 Enter");
  ASSERT_EQ(run.status, 0) << run.errors;
  auto log = run.portLog();
  ASSERT_GE(log.size(), 1u);
  EXPECT_EQ(log[0], "0 1 out 378 ff");
  for (size_t i = 1; i < log.size(); ++i) EXPECT_EQ(log[i].rfind(std::to_string(i) + " 1 in ", 0), 0u) << log[i];
  EXPECT_EQ(run.program()["screen"][0], "");
}

// Every wait's poll reads 0x64 and then 0x379; the only other read is the
// data sample right after the poll that saw the clock high.
TEST(Lptrecv, PollsTheKeyboardControllerBeforeEveryClockSample) {
  auto run = receive("a5 badparity:3c bits:1 badstop:81", "@0.01 Enter");
  ASSERT_EQ(run.status, 0) << run.errors;
  std::string previousPort, previousValue;
  size_t reads = 0;
  for (const std::string& line : run.portAccesses()) {
    std::istringstream fields(line);
    std::string time, program, what, port, value;
    fields >> time >> program >> what >> port >> value;
    if (what != "in") continue;
    ++reads;
    if (port == "379" && previousPort == "379") {
      EXPECT_TRUE(std::stoi(previousValue, nullptr, 16) & 0x40)
          << "a data sample after a poll that saw the clock low: " << line;
      previousPort = "sample";
      continue;
    }
    if (port == "379") {
      EXPECT_EQ(previousPort, "64") << line;
    } else {
      EXPECT_NE(previousPort, "64") << line;
    }
    previousPort = port;
    previousValue = value;
  }
  EXPECT_GT(reads, 100u);
}

}  // namespace
