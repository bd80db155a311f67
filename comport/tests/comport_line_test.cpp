// CCOMport receiving from a scripted peer on COM1 at 9600 bits per second.
#include <gtest/gtest.h>

#include "bench_harness.h"
#include "serial_bench.h"

namespace {

// One case of the suite. Each driver call prints one screen row, so calls "g4c" pairs with two
// entries in rows; screen rows past the end of rows are not compared.
struct Received {
  const char* name;
  const char* peer;   // what the peer sends, all before the calls
  const char* calls;  // the driver's keys
  std::vector<std::string> rows;
  friend void PrintTo(const Received& r, std::ostream* os) { *os << r.name; }
};

class GetString : public serialbench::SerialLineTest, public testing::WithParamInterface<Received> {};

// GetString never waits, so the bytes must be in the FIFO before the first key. The peer starts at
// 0.1 s and the keys at 0.2 s; a 10-bit frame at 9600 bits per second takes about 1.04 ms, so six
// bytes need under 7 ms.
TEST_P(GetString, StoresWhatHasArrivedUpToTheEndPairOrTheBufferSize) {
  auto run = testsupport::runBench(
      {"--peer", "1:1:peer.txt", "--keys", "keys.txt", testsupport::testProgram("comport_driver")},
      {{"peer.txt", std::string("@0.1 ") + GetParam().peer},
       {"keys.txt", std::string("@0.2 \"") + GetParam().calls + "\" Esc"}});
  ASSERT_EQ(run.status, 0) << run.errors;
  auto screen = run.program()["screen"];
  for (size_t i = 0; i < GetParam().rows.size(); ++i) EXPECT_EQ(screen[i], GetParam().rows[i]) << "row " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(
    Calls, GetString,
    testing::Values(
        Received{"EndsAfter13Then10", "0x41 0x13 0x10 0x42", "g0c", {"41 13 10 0 55 55 55 55 55 55", "1 42"}},
        Received{"CrLfDoesNotEnd", "0x41 0x0d 0x0a 0x42", "g0", {"41 d a 42 0 55 55 55 55 55"}},
        Received{"PairSplitOverTwoCallsDoesNotEnd",
                 "0x41 0x13 0x10 0x42 0x43",
                 "g3g0",
                 {"41 13 0", "10 42 43 0 55 55 55 55 55 55"}},
        Received{"StopsOneShortOfTheSize", "\"ABCDEF\"", "g4c", {"41 42 43 0", "1 44"}},
        Received{"NothingReady", "", "g0c", {"0 55 55 55 55 55 55 55 55 55", "0"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
