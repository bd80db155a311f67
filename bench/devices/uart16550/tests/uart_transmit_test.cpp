/*
 * Writes bytes to the transmitter at set times and checks both what reaches the line and what LSR
 * forecasts. The chip hands a character to the output as soon as the byte is written, with a start
 * time that may lie in the future, so line.sent is complete right after the writes. When a later
 * register write drops or reshapes bytes that have not started, the chip calls unsend and, if they
 * are still to go out, sends them again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/uart16550/uart16550.h"
#include "devices/uart16550/uart_registers.h"
#include "uart_test_support.h"

namespace bench {
namespace {

using namespace uart;
using testing::bitNs;
using testing::RecordingOutput;

constexpr Time kT0 = kMillisecond;

std::vector<uint8_t> dataOf(const std::vector<SerialChar>& chars) {
  std::vector<uint8_t> data;
  for (const SerialChar& c : chars) data.push_back(c.data);
  return data;
}

TEST(UartTransmit, HoldingAndShiftRegisterEmptyFollowTheCharacters) {
  struct Case {
    const char* name;
    uint8_t fifoControl;
    int bytes;
    int holdingEmptyAfter;  // character times after the writes
    int transmitterEmptyAfter;
  };
  // The holding side empties when the last byte starts, the transmitter when it ends. Three bytes
  // start at 0, 1 and 2 character times, so the two moments are 2 and 3.
  const Case cases[] = {{"one byte", 0x07, 1, 0, 1},
                        {"three bytes through the FIFO", 0x07, 3, 2, 3},
                        {"two bytes, FIFOs off", 0x00, 2, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Uart16550 uart;
    RecordingOutput line;
    uart.attach(&line);
    testing::program(uart, 12, c.fifoControl);
    for (int i = 0; i < c.bytes; ++i) uart.write(kRbrThrDll, static_cast<uint8_t>('a' + i), kT0);

    const double charNs = 10 * bitNs(12);
    ASSERT_EQ(line.sent.size(), static_cast<size_t>(c.bytes));
    for (int i = 0; i < c.bytes; ++i) {
      EXPECT_NEAR(static_cast<double>(line.sent[i].start - kT0), i * charNs, 1.0) << "byte " << i;
    }

    // Follow the forecasts of LSR from the writes on.
    struct Phase {
      uint8_t lsr;
      int untilChars;  // -1: for ever
    };
    std::vector<Phase> phases;
    if (c.holdingEmptyAfter > 0) phases.push_back({0x00, c.holdingEmptyAfter});
    phases.push_back({kLsrHoldingEmpty, c.transmitterEmptyAfter});
    phases.push_back({kLsrHoldingEmpty | kLsrTransmitterEmpty, -1});
    Time t = kT0;
    for (const Phase& p : phases) {
      const Forecast f = uart.peek(kLsr, t);
      EXPECT_EQ(f.value, p.lsr);
      if (p.untilChars < 0) {
        EXPECT_EQ(f.until, kNever);
        break;
      }
      EXPECT_NEAR(static_cast<double>(f.until - kT0), p.untilChars * charNs, 1.0);
      // One nanosecond before the forecast ends the value must still hold. This read moves the
      // chip forward, so the next peek starts at f.until and never goes back.
      EXPECT_EQ(uart.read(kLsr, f.until - 1), p.lsr);
      t = f.until;
    }
    EXPECT_EQ(uart.read(kLsr, t), kLsrHoldingEmpty | kLsrTransmitterEmpty);
  }
}

TEST(UartTransmit, AWriteIntoAFullTransmitterLosesAByteAndIsReported) {
  struct Case {
    uint8_t fifoControl;
    int written;
    std::vector<uint8_t> sent;
  };
  std::vector<uint8_t> seventeen;
  for (int i = 0; i < 17; ++i) seventeen.push_back(static_cast<uint8_t>(i));
  // With FIFOs on, one byte in the shift register and sixteen waiting; with
  // FIFOs off, one in the shift register and one in the holding register,
  // which the next write replaces.
  for (const Case& c : {Case{0x07, 18, seventeen}, Case{0x00, 3, {0, 2}}}) {
    SCOPED_TRACE(c.fifoControl ? "FIFOs on" : "FIFOs off");
    Uart16550 uart;
    RecordingOutput line;
    uart.attach(&line);
    std::vector<Time> reports;
    uart.onMisuse([&](Time t, std::string_view) { reports.push_back(t); });
    testing::program(uart, 12, c.fifoControl);
    // The writes share one moment, so nothing is sent between them. Byte 0 starts at kT0 and does
    // not count as waiting; only the last write of each case finds the waiting places full, which
    // gives a single report.
    for (int i = 0; i < c.written; ++i) uart.write(kRbrThrDll, static_cast<uint8_t>(i), kT0);
    EXPECT_EQ(dataOf(line.sent), c.sent);
    EXPECT_EQ(reports, std::vector<Time>{kT0});
  }
}

TEST(UartTransmit, ClearingTheTransmitFifoKeepsOnlyTheByteBeingShifted) {
  Uart16550 uart;
  RecordingOutput line;
  uart.attach(&line);
  testing::program(uart, 12, 0x07);
  for (uint8_t b : {'1', '2', '3', '4'}) uart.write(kRbrThrDll, b, kT0);
  const Time midSecond = kT0 + static_cast<Time>(15 * bitNs(12));
  // 0x05 keeps the FIFOs enabled and clears the transmit one. At 15 bit times '2' is half sent
  // (its frame runs from 10 to 20), so only '3' and '4' are taken back from the line.
  uart.write(kIirFcr, 0x05, midSecond);
  EXPECT_EQ(dataOf(line.sent), (std::vector<uint8_t>{'1', '2'}));
  const Forecast f = uart.peek(kLsr, midSecond);
  EXPECT_EQ(f.value, kLsrHoldingEmpty);
  EXPECT_NEAR(static_cast<double>(f.until - kT0), 20 * bitNs(12), 1.0);
}

TEST(UartTransmit, WaitingBytesGoOutWithTheFrameAndSpeedProgrammedWhenTheyStart) {
  Uart16550 uart;
  RecordingOutput line;
  uart.attach(&line);
  testing::program(uart, 12, 0x07);
  line.formatChanges.clear();
  for (uint8_t b : {0xF1, 0xF2, 0xF3}) uart.write(kRbrThrDll, b, kT0);

  // Mid first byte: 115200 bit/s, 7 data bits, even parity, 2 stop bits.
  const Time change = kT0 + static_cast<Time>(5 * bitNs(12));
  uart.write(kLcr, 0x80, change);
  uart.write(kRbrThrDll, 1, change);
  // 0x1E selects all of that frame and also closes the divisor latch, so the new divisor has to be
  // written before it. The bytes still waiting are rescheduled after each of these three writes.
  uart.write(kLcr, 0x1E, change);

  const SerialFormat before{12, 8, Parity::None, 2};
  const SerialFormat after{1, 7, Parity::Even, 4};
  ASSERT_EQ(line.sent.size(), 3u);
  EXPECT_EQ(line.sent[0], (SerialChar{kT0, 0xF1, before}));
  EXPECT_EQ(line.sent[1].format, after);
  EXPECT_EQ(line.sent[1].data, 0x72) << "only seven bits are sent";
  EXPECT_EQ(line.sent[1].start, line.sent[0].end());
  // One start bit, seven data bits, one parity bit and two stop bits make 11 bit times, about 95.5
  // microseconds at divisor 1.
  EXPECT_NEAR(static_cast<double>(line.sent[2].start - line.sent[1].start), 11 * bitNs(1), 1.0);
  EXPECT_EQ(uart.receiveFormat(), after);
  // LCR 0x80 alone already selects 5 data bits: three changes in all.
  EXPECT_EQ(line.formatChanges, (std::vector<Time>{change, change, change}))
      << "the line hears of each change of the receiver's settings";
}

}  // namespace
}  // namespace bench
