// An independent reading of a serial line: sigrok-cli's UART decoder on the
// bench's trace of two comchat talking over a null-modem cable.
#include <gtest/gtest.h>

#include "sigrok.h"
#include "terminal_bench.h"

namespace {

using namespace terminalbench;

TEST(LineTrace, UartDecoderReadsWhatEachEndSent) {
  if (!testsupport::sigrokAvailable()) GTEST_SKIP() << "sigrok-cli is not installed";
  auto run = runTerminals({{"comchat", kCom1At9600 + "@0.1 \"hi\""}, {"comchat", kCom1At9600 + "@0.3 \"Yo\" Enter"}},
                          {"--line", "1:1-2:1", "--until", "0.6"});
  ASSERT_EQ(run.status, 0) << run.errors;
  std::string trace = (run.folder / "out" / "line-1-1.vcd").string();
  EXPECT_EQ(testsupport::sigrokDecode(trace, "uart:rx=TX_1_1:tx=TX_2_1:baudrate=9600", "uart=rx-data"),
            (std::vector<std::string>{"68", "69"}));
  EXPECT_EQ(testsupport::sigrokDecode(trace, "uart:rx=TX_1_1:tx=TX_2_1:baudrate=9600", "uart=tx-data"),
            (std::vector<std::string>{"59", "6F", "0D"}));
}

}  // namespace
