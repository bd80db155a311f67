/*
 * Queues characters with chosen arrival times and checks what the line status, receive buffer and
 * interrupt identification registers then read. Delivering merely queues a character: a read or
 * write at time t first moves into the receiver what has arrived by t, so the times passed to one
 * chip must not run backwards. Arrivals are set by hand and need not match the programmed speed.
 * Reads change state, since reading LSR clears line errors and reading the buffer takes a byte, so
 * the order of the checks matters.
 */
#include <gtest/gtest.h>

#include <vector>

#include "devices/uart16550/uart16550.h"
#include "devices/uart16550/uart_registers.h"
#include "uart_test_support.h"

namespace bench {
namespace {

using namespace uart;

constexpr Time kGap = 100 * kMicrosecond;

TEST(UartReceive, ExcessBytesAreLostAndSetOverrunUntilLsrIsRead) {
  struct Case {
    uint8_t fifoControl;
    int sent;
    std::vector<uint8_t> kept;
    OverrunLoss lost;  // with FIFOs off the unread byte is the one lost
  };
  std::vector<uint8_t> firstSixteen;
  for (int i = 1; i <= 16; ++i) firstSixteen.push_back(static_cast<uint8_t>(i));
  // A loss holds when the overrun happened, when the lost byte arrived, and its data. With FIFOs
  // on the seventeenth byte itself is dropped, so both times are 17 gaps; with FIFOs off byte 2
  // replaces byte 1, which had arrived at one gap.
  for (const Case& c :
       {Case{0x07, 17, firstSixteen, {17 * kGap, 17 * kGap, 17}}, Case{0x00, 2, {2}, {2 * kGap, kGap, 1}}}) {
    SCOPED_TRACE(c.fifoControl ? "FIFOs on" : "FIFOs off");
    Uart16550 uart;
    testing::program(uart, 12, c.fifoControl);
    for (int i = 1; i <= c.sent; ++i) uart.deliver({i * kGap, static_cast<uint8_t>(i)});

    const Time last = c.sent * kGap;
    // The forecast runs the queued arrivals through a copy of the registers, so overruns() stays
    // empty until a read at `last` really takes in the excess byte.
    EXPECT_EQ(uart.overrunsUntil(last), std::vector<OverrunLoss>{c.lost}) << "known before any read";
    EXPECT_EQ(uart.read(kLsr, last - 1) & kLsrOverrun, 0) << "no overrun before the excess byte";
    EXPECT_TRUE(uart.overruns().empty());
    EXPECT_EQ(uart.read(kLsr, last), kLsrHoldingEmpty | kLsrTransmitterEmpty | kLsrDataReady | kLsrOverrun);
    EXPECT_EQ(uart.read(kLsr, last), kLsrHoldingEmpty | kLsrTransmitterEmpty | kLsrDataReady)
        << "reading LSR clears overrun";
    std::vector<uint8_t> got;
    while (uart.read(kLsr, last) & kLsrDataReady) got.push_back(uart.read(kRbrThrDll, last));
    EXPECT_EQ(got, c.kept);
    EXPECT_EQ(uart.overruns(), std::vector<OverrunLoss>{c.lost});
  }
}

TEST(UartReceive, WithFifosOnAnErrorShowsWhenItsByteReachesTheTop) {
  Uart16550 uart;
  testing::program(uart, 12, 0x07);
  uart.deliver({kGap, 'a'});
  uart.deliver({2 * kGap, 'b', false, true});
  uart.deliver({3 * kGap, 'c'});
  const Time t = 3 * kGap;
  const uint8_t idle = kLsrHoldingEmpty | kLsrTransmitterEmpty;

  EXPECT_EQ(uart.read(kLsr, t), idle | kLsrDataReady | kLsrErrorInFifo);
  EXPECT_EQ(uart.read(kLsr, t), idle | kLsrDataReady | kLsrErrorInFifo)
      << "the byte with the error is still in the FIFO";
  EXPECT_EQ(uart.read(kRbrThrDll, t), 'a');
  EXPECT_EQ(uart.read(kLsr, t), idle | kLsrDataReady | kLsrFramingError | kLsrErrorInFifo);
  EXPECT_EQ(uart.read(kLsr, t), idle | kLsrDataReady) << "shown once; no other error in the FIFO";
  EXPECT_EQ(uart.read(kRbrThrDll, t), 'b') << "a byte with an error is read like any other";
  EXPECT_EQ(uart.read(kRbrThrDll, t), 'c');
  EXPECT_EQ(uart.read(kLsr, t), idle);
  EXPECT_EQ(uart.read(kRbrThrDll, t), 'c') << "an empty receive buffer reads the last byte again";
}

TEST(UartReceive, WithFifosOffAnErrorShowsAtOnceAndBit7StaysClear) {
  Uart16550 uart;
  testing::program(uart, 12, 0x00);
  uart.deliver({kGap, 0x00, true, true, true});
  EXPECT_EQ(uart.read(kLsr, kGap),
            kLsrHoldingEmpty | kLsrTransmitterEmpty | kLsrDataReady | kLsrParityError | kLsrFramingError | kLsrBreak);
  EXPECT_EQ(uart.read(kIirFcr, kGap), 0x01) << "no FIFO bits with FIFOs off";
}

TEST(UartReceive, FifoControlClearsTheReceiveFifoButNotBytesStillOnTheirWay) {
  Uart16550 uart;
  testing::program(uart, 12, 0x07);
  uart.deliver({kGap, 'x'});
  uart.deliver({3 * kGap, 'y'});
  // 0x03 keeps the FIFOs enabled and clears the receive one. The write first takes in 'x' and then
  // empties the FIFO, while 'y' stays queued until 3 gaps.
  uart.write(kIirFcr, 0x03, 2 * kGap);
  EXPECT_EQ(uart.read(kLsr, 2 * kGap) & kLsrDataReady, 0);
  EXPECT_EQ(uart.read(kRbrThrDll, 3 * kGap), 'y');
}

TEST(UartReceive, InterruptIdentificationFollowsTheChipsPriorities) {
  Uart16550 uart;
  testing::program(uart, 12, 0x47);  // trigger level 4
  uart.write(kIerDlm, kIerTransmitterEmpty, 0);
  EXPECT_EQ(uart.read(kIirFcr, 0), 0xC2) << "transmitter empty";
  EXPECT_EQ(uart.read(kIirFcr, 0), 0xC1) << "acknowledged by reading IIR";

  uart.write(kIerDlm, kIerReceivedData | kIerLineStatus, 0);
  uart.deliver({kGap, '1'});
  EXPECT_EQ(uart.read(kIirFcr, kGap), 0xC1) << "one byte, below the trigger level";
  // The timeout falls four frames of 10 bits after the last byte moved: 40 bits at divisor 12,
  // about 4.17 ms after kGap.
  const Forecast timeout = uart.peek(kIirFcr, kGap);
  EXPECT_EQ(timeout.value, 0xC1);
  EXPECT_NEAR(static_cast<double>(timeout.until - kGap), 40 * testing::bitNs(12), 1.0);
  EXPECT_EQ(uart.read(kIirFcr, timeout.until), 0xCC) << "character timeout";

  for (int i = 2; i <= 4; ++i) uart.deliver({timeout.until + i, static_cast<uint8_t>('0' + i)});
  EXPECT_EQ(uart.read(kIirFcr, timeout.until + 4), 0xC4) << "trigger level reached";
  uart.deliver({timeout.until + 5, '5', false, true});
  EXPECT_EQ(uart.read(kIirFcr, timeout.until + 5), 0xC4) << "the error byte is not at the top yet";
  // Takes '1' to '4', which brings '5' and its framing error to the top and restarts the character
  // timeout.
  for (int i = 0; i < 4; ++i) uart.read(kRbrThrDll, timeout.until + 6);
  EXPECT_EQ(uart.read(kIirFcr, timeout.until + 6), 0xC6) << "line status comes first";
  uart.read(kLsr, timeout.until + 6);
  EXPECT_EQ(uart.read(kIirFcr, timeout.until + 6), 0xC1) << "one byte left, timer restarted";
}

}  // namespace
}  // namespace bench
