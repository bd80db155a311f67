/*
 * Writes registers at given times and checks what reads give back, what reaches the attached
 * output and what DTR and RTS show. The output has to be attached before a byte is written,
 * because the chip hands the byte over during that write, with the format then in force. In
 * loopback the byte takes another path: the end of its frame becomes an arrival at the chip's own
 * receiver.
 */
#include <gtest/gtest.h>

#include "devices/uart16550/uart16550.h"
#include "devices/uart16550/uart_registers.h"
#include "uart_test_support.h"

namespace bench {
namespace {

using namespace uart;
using testing::bitNs;
using testing::RecordingOutput;

TEST(UartRegisters, DivisorLatchTakesOffsetsZeroAndOneWhileLcrBit7IsSet) {
  Uart16550 uart;
  RecordingOutput line;
  uart.attach(&line);

  uart.write(kLcr, 0x83, 0);
  uart.write(kRbrThrDll, 0x34, 0);
  uart.write(kIerDlm, 0x12, 0);
  EXPECT_EQ(uart.read(kRbrThrDll, 0), 0x34);
  EXPECT_EQ(uart.read(kIerDlm, 0), 0x12);
  EXPECT_TRUE(line.sent.empty()) << "a divisor write must not transmit";

  uart.write(kLcr, 0x03, 0);
  uart.write(kIerDlm, 0xFF, 0);
  EXPECT_EQ(uart.read(kIerDlm, 0), 0x0F) << "IER has four enable bits";
  uart.write(kRbrThrDll, 0x5A, 0);
  ASSERT_EQ(line.sent.size(), 1u);
  EXPECT_EQ(line.sent[0].data, 0x5A);
  EXPECT_EQ(line.sent[0].format.divisor, 0x1234u);
  uart.deliver({1000, 0xA5});
  EXPECT_EQ(uart.read(kRbrThrDll, 1000), 0xA5);

  // Setting bit 7 again does not alter the serial format, which depends on the latch contents and
  // the frame bits of LCR.
  uart.write(kLcr, 0x83, 2000);
  EXPECT_EQ(uart.read(kRbrThrDll, 2000), 0x34) << "THR and IER writes left the latch alone";
  EXPECT_EQ(uart.read(kIerDlm, 2000), 0x12);
}

TEST(UartRegisters, ProgrammingSequenceGives9600EightN1WithFifosOnAndTrigger14) {
  Uart16550 uart;
  RecordingOutput line;
  uart.attach(&line);
  const std::pair<int, uint8_t> writes[] = {{kIerDlm, 0x00}, {kLcr, 0x80}, {kRbrThrDll, 12}, {kIerDlm, 0x00},
                                            {kLcr, 0x03},    {kMcr, 0x00}, {kIirFcr, 0xC7}};
  for (auto [offset, value] : writes) uart.write(offset, value, 0);

  EXPECT_EQ(uart.read(kLcr, 0), 0x03);
  EXPECT_EQ(uart.read(kIirFcr, 0), 0xC1) << "FIFOs on, no interrupt pending";
  EXPECT_EQ(uart.receiveFormat(), (SerialFormat{12, 8, Parity::None, 2}));

  // One byte occupies the transmitter for ten bit times at 9600 bit/s.
  uart.write(kRbrThrDll, 'U', 0);
  // The idle shift register takes the byte at once, so THR is already empty and just the
  // transmitter empty bit waits for the end of the frame.
  const Forecast busy = uart.peek(kLsr, 0);
  EXPECT_EQ(busy.value, kLsrHoldingEmpty);
  EXPECT_NEAR(static_cast<double>(busy.until), 10 * 1e9 / 9600, 1.0);

  // Received data is reported at the fourteenth byte, not before.
  uart.write(kIerDlm, kIerReceivedData, 0);
  for (int i = 1; i <= 14; ++i) {
    // The bytes come 2 microseconds apart, far inside the character timeout of about 4.17 ms, so
    // the trigger level alone can raise the interrupt.
    const Time arrival = i * 2 * kMicrosecond;
    uart.deliver({arrival, static_cast<uint8_t>(i)});
    EXPECT_EQ(uart.read(kIirFcr, arrival), i < 14 ? 0xC1 : 0xC4) << "after byte " << i;
  }
}

TEST(UartRegisters, ModemControlReadsBits5To7AsZero) {
  Uart16550 uart;
  for (int value = 0; value < 256; ++value) {
    uart.write(kMcr, static_cast<uint8_t>(value), 0);
    ASSERT_EQ(uart.read(kMcr, 0), value & 0x1F) << "written " << value;
  }
}

TEST(UartRegisters, DtrAndRtsAreOutputsUnlessLoopedBack) {
  struct Case {
    uint8_t mcr;
    bool dtr, rts;
  };
  // 0xE3 is stored as 0x03, so both outputs are on; 0x13 also has the loopback bit, which turns
  // both off.
  for (const Case& c : {Case{0x00, false, false}, Case{0x01, true, false}, Case{0x02, false, true},
                        Case{0xE3, true, true}, Case{0x13, false, false}}) {
    Uart16550 uart;
    uart.write(kMcr, c.mcr, 0);
    EXPECT_EQ(uart.dtr(), c.dtr) << "MCR " << int(c.mcr);
    EXPECT_EQ(uart.rts(), c.rts) << "MCR " << int(c.mcr);
  }
}

TEST(UartRegisters, LoopbackFeedsTheOwnReceiverAndTheModemStatusInputs) {
  Uart16550 uart;
  RecordingOutput line;
  uart.attach(&line);
  testing::program(uart, 1, 0x07);
  uart.write(kMcr, kMcrLoopback, 0);
  EXPECT_EQ(uart.read(kMsr, 0), 0x00);

  // DTR feeds DSR and OUT2 feeds DCD. Both inputs were 0 before this write, so both deltas are
  // set.
  uart.write(kMcr, kMcrLoopback | kMcrDtr | kMcrOut2, 0);
  EXPECT_EQ(uart.read(kMsr, 0), kMsrDsr | kMsrDcd | kMsrDeltaDsr | kMsrDeltaDcd);
  EXPECT_EQ(uart.read(kMsr, 0), kMsrDsr | kMsrDcd) << "reading MSR clears its deltas";

  uart.write(kRbrThrDll, 'L', 0);
  EXPECT_TRUE(line.sent.empty()) << "in loopback nothing goes on the line";
  // Ten bits at divisor 1 last 86805.6 ns; the cast cuts that to 86805, and the added 1 puts the
  // read past the end of the frame.
  const Time done = static_cast<Time>(10 * bitNs(1)) + 1;
  EXPECT_EQ(uart.read(kLsr, done) & kLsrDataReady, kLsrDataReady);
  EXPECT_EQ(uart.read(kRbrThrDll, done), 'L');

  // Loopback has to end before 'x' arrives, as the receiver drops line characters that it takes in
  // while looped back.
  uart.write(kMcr, 0x00, done);
  uart.deliver({done + 10, 'x'});
  EXPECT_EQ(uart.read(kRbrThrDll, done + 10), 'x') << "out of loopback the line is heard again";
}

}  // namespace
}  // namespace bench
