/*
 * Drives two UART models joined by a null-modem line through their registers, and checks when
 * bytes arrive and what the receiver's line status then shows. Each test joins the chips, programs
 * both, then writes bytes at a chosen time. Reads follow in time order because they pop bytes and
 * clear error bits, whereas peek only forecasts.
 */
#include <gtest/gtest.h>

#include <vector>

#include "devices/serial_line/null_modem_line.h"
#include "devices/uart16550/uart16550.h"
#include "devices/uart16550/uart_registers.h"
#include "scripted_end.h"

namespace bench {
namespace {

using namespace uart;
using testing::bitNs;

constexpr uint8_t kIdle = kLsrHoldingEmpty | kLsrTransmitterEmpty;
constexpr Time kT0 = kMillisecond;

void program(Uart16550& uart, uint8_t divisor, uint8_t lineControl, Time t = 0) {
  // Bit 7 of the line control register maps the divisor latch onto offsets 0 and 1, so it must be
  // set before the divisor is written and cleared before data is. The last write turns the FIFOs
  // on and empties them.
  uart.write(kLcr, 0x80, t);
  uart.write(kRbrThrDll, divisor, t);
  uart.write(kIerDlm, 0x00, t);
  uart.write(kLcr, lineControl, t);
  uart.write(kIirFcr, 0xC7, t);
}

TEST(UartLink, AByteArrivesTenBitTimesAfterItWasWrittenAtEqualSpeeds) {
  for (uint8_t divisor : {1, 12, 48}) {
    SCOPED_TRACE(::testing::Message() << "divisor " << int(divisor));
    Uart16550 a, b;
    NullModemLine line(a, b);
    program(a, divisor, 0x03);
    program(b, divisor, 0x03);
    a.write(kRbrThrDll, 'Z', kT0);

    const Forecast waiting = b.peek(kLsr, kT0);
    EXPECT_EQ(waiting.value, kIdle);
    EXPECT_NEAR(static_cast<double>(waiting.until - kT0), 10 * bitNs(divisor), 1.0);
    EXPECT_EQ(b.read(kLsr, waiting.until - 1), kIdle);
    EXPECT_EQ(b.read(kLsr, waiting.until), kIdle | kLsrDataReady);
    EXPECT_EQ(b.read(kRbrThrDll, waiting.until), 'Z');
    EXPECT_EQ(line.sentBy(0), (std::vector<SerialChar>{{kT0, 'Z', {divisor}}}));
  }
}

TEST(UartLink, SeventeenBytesIntoAnUnreadReceiverKeepSixteenAndSetOverrun) {
  Uart16550 a, b;
  NullModemLine line(a, b);
  program(a, 12, 0x03);
  program(b, 12, 0x03);
  // All seventeen fit at one instant because the first moves straight to the shift register and
  // leaves sixteen FIFO places for the rest.
  for (int i = 0; i < 17; ++i) a.write(kRbrThrDll, static_cast<uint8_t>('A' + i), kT0);

  const std::vector<ReceivedChar> arriving = line.receivedBy(1);
  ASSERT_EQ(arriving.size(), 17u);
  const Forecast full = b.peek(kLsr, arriving[15].arrival);
  EXPECT_EQ(full.value, kIdle | kLsrDataReady);
  EXPECT_EQ(full.until, arriving[16].arrival) << "overrun when the seventeenth is complete";

  const Time end = arriving[16].arrival;
  EXPECT_EQ(b.read(kLsr, end), kIdle | kLsrDataReady | kLsrOverrun);
  EXPECT_EQ(b.read(kLsr, end), kIdle | kLsrDataReady);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(b.read(kRbrThrDll, end), 'A' + i);
  EXPECT_EQ(b.read(kLsr, end), kIdle) << "the seventeenth byte is gone";
}

TEST(UartLink, AReceiverAtAnotherSpeedGetsGarbledBytesWithFramingErrors) {
  Uart16550 a, b;
  NullModemLine line(a, b);
  program(a, 4, 0x03);   // 28800 bit/s
  program(b, 12, 0x03);  // 9600 bit/s
  // Three sender bits make one receiver bit. In sender bits the line is high at 9 to 10, 19 to 20
  // and from 29; mid-bit samples at 1.5, 4.5 and so on find only 19.5 high, which is data bit 5,
  // or 0x20. The stop sample at 28.5 is low, a framing error, and counts as the next start bit, so
  // the second byte ends at 9 + 10 = 19 receiver bits.
  for (int i = 0; i < 3; ++i) a.write(kRbrThrDll, 0x00, kT0);

  const Time first = kT0 + static_cast<Time>(10 * bitNs(12)) + 1;
  EXPECT_EQ(b.read(kLsr, first), kIdle | kLsrDataReady | kLsrFramingError | kLsrErrorInFifo);
  EXPECT_EQ(b.read(kRbrThrDll, first), 0x20);
  const Time second = kT0 + static_cast<Time>(19 * bitNs(12)) + 1;
  EXPECT_EQ(b.read(kLsr, second), kIdle | kLsrDataReady);
  EXPECT_EQ(b.read(kRbrThrDll, second), 0xFF);
  EXPECT_EQ(b.read(kLsr, second), kIdle);
}

TEST(UartLink, ReprogrammingTheReceiverResamplesWhatIsStillOnItsWay) {
  Uart16550 a, b;
  NullModemLine line(a, b);
  program(a, 12, 0x03);
  program(b, 6, 0x03);
  a.write(kRbrThrDll, 'K', kT0);
  ASSERT_NE(line.receivedBy(1).front().data, 'K') << "at twice the speed it is garbled";

  // One microsecond is still inside the start bit, about 104 microseconds long, so nothing has
  // arrived and the whole character can be sampled anew.
  program(b, 12, 0x03, kT0 + kMicrosecond);
  const std::vector<ReceivedChar> now = line.receivedBy(1);
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(now[0], (ReceivedChar{kT0 + static_cast<Time>(10 * bitNs(12)), 'K'}));
  EXPECT_EQ(b.read(kRbrThrDll, now[0].arrival), 'K');
}

}  // namespace
}  // namespace bench
