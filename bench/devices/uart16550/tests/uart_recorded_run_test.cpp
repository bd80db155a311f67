#include <gtest/gtest.h>

#include <vector>

#include "devices/uart16550/uart16550.h"
#include "devices/uart16550/uart_registers.h"
#include "forecast_check.h"

namespace bench {
namespace {

using namespace uart;

enum class Op { Write, Read, Peek, SideEffects, Deliver, Withdraw };

struct Call {
  Op op;
  Time t;  // for a delivery, the arrival
  int offset = 0;
  int value = 0;  // written, read, or delivered
  bool framingError = false;
};

// Every call a bench run made into the receiving UART while comchat on COM1
// (9600 bit/s, 8N1, FIFOs on with trigger level 14) took "hello" from a
// scripted peer, up to the second 'l'. The line first delivers what the
// receiver samples with 5 data bits, and samples again once the program has
// set 8N1.
const std::vector<Call> kHelloFromPeer = {
    {Op::Withdraw, 100000000},
    {Op::Withdraw, 101041666},
    {Op::Withdraw, 102083332},
    {Op::Withdraw, 103124998},
    {Op::Withdraw, 104166664},
    {Op::Write, 0, kIerDlm, 0},
    {Op::Write, 1000, kLcr, 128},
    {Op::Write, 2000, kRbrThrDll, 12},
    {Op::Withdraw, 2000},
    {Op::Deliver, 100729166, 0, 8},
    {Op::Deliver, 101562499, 0, 21, true},
    {Op::Deliver, 102187499, 0, 22, true},
    {Op::Deliver, 102812499, 0, 12},
    {Op::Deliver, 103645831, 0, 17},
    {Op::Deliver, 104374997, 0, 11},
    {Op::Deliver, 105416663, 0, 27},
    {Op::Write, 3000, kIerDlm, 0},
    {Op::Write, 4000, kLcr, 3},
    {Op::Withdraw, 4000},
    {Op::Deliver, 101041666, 0, 104},
    {Op::Deliver, 102083332, 0, 101},
    {Op::Deliver, 103124998, 0, 108},
    {Op::Deliver, 104166664, 0, 108},
    {Op::Deliver, 105208330, 0, 111},
    {Op::Write, 5000, kMcr, 0},
    {Op::Write, 6000, kIirFcr, 199},
    {Op::SideEffects, 8000, kLsr},
    {Op::Read, 8000, kLsr, 96},
    {Op::SideEffects, 8000, kLsr},
    {Op::Peek, 8000, kLsr},
    {Op::SideEffects, 101041666, kLsr},
    {Op::Peek, 101041666, kLsr},
    {Op::SideEffects, 101043000, kRbrThrDll},
    {Op::Read, 101043000, kRbrThrDll, 104},
    {Op::SideEffects, 101043000, kRbrThrDll},
    {Op::Peek, 101043000, kRbrThrDll},
    {Op::SideEffects, 102083332, kRbrThrDll},
    {Op::SideEffects, 101044000, kLsr},
    {Op::Read, 101044000, kLsr, 96},
    {Op::SideEffects, 101044000, kLsr},
    {Op::Peek, 101044000, kLsr},
    {Op::SideEffects, 102083332, kLsr},
    {Op::Peek, 102083332, kLsr},
    {Op::SideEffects, 102085000, kRbrThrDll},
    {Op::Read, 102085000, kRbrThrDll, 101},
    {Op::SideEffects, 102085000, kRbrThrDll},
    {Op::Peek, 102085000, kRbrThrDll},
    {Op::SideEffects, 103124998, kRbrThrDll},
    {Op::SideEffects, 102086000, kLsr},
    {Op::Read, 102086000, kLsr, 96},
    {Op::SideEffects, 102086000, kLsr},
    {Op::Peek, 102086000, kLsr},
    {Op::SideEffects, 103124998, kLsr},
    {Op::Peek, 103124998, kLsr},
    {Op::SideEffects, 103127000, kRbrThrDll},
    {Op::Read, 103127000, kRbrThrDll, 108},
    {Op::SideEffects, 103127000, kRbrThrDll},
    {Op::Peek, 103127000, kRbrThrDll},
    {Op::SideEffects, 103128000, kLsr},
    {Op::Read, 103128000, kLsr, 96},
    {Op::SideEffects, 103128000, kLsr},
    {Op::Peek, 103128000, kLsr},
    {Op::SideEffects, 104166664, kLsr},
    {Op::Peek, 104166664, kLsr},
};

// The receive buffer reads 'l' both before and after the second 'l' arrives,
// but from then on reading it takes that byte: the forecast made after the
// first 'l' has to end there, or the bench goes on answering reads from it.
TEST(UartRecordedRun, ForecastsHoldThroughARepeatedByte) {
  Uart16550 uart;
  std::vector<Time> arrivals;
  for (const Call& c : kHelloFromPeer) {
    SCOPED_TRACE(::testing::Message() << "call at " << c.t);
    switch (c.op) {
      case Op::Write: uart.write(c.offset, static_cast<uint8_t>(c.value), c.t); break;
      case Op::Read: EXPECT_EQ(uart.read(c.offset, c.t), c.value); break;
      case Op::Peek: testing::expectForecastHolds(uart, c.offset, c.t, arrivals); break;
      case Op::SideEffects:
        EXPECT_EQ(uart.readHasSideEffects(c.offset, c.t), testing::readOnCopy(uart, c.offset, c.t).changesChip);
        break;
      case Op::Deliver:
        uart.deliver({c.t, static_cast<uint8_t>(c.value), false, c.framingError});
        arrivals.push_back(c.t);
        break;
      case Op::Withdraw: uart.withdrawAfter(c.t); break;
    }
  }
}

}  // namespace
}  // namespace bench
