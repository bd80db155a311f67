#include <gtest/gtest.h>

#include <vector>

#include "devices/uart16550/uart16550.h"
#include "devices/uart16550/uart_registers.h"
#include "forecast_check.h"
#include "uart_test_support.h"

namespace bench {
namespace {

using namespace uart;

TEST(UartPrediction, DataReadyIsForecastForTheArrivalTime) {
  Uart16550 uart;
  testing::program(uart, 12, 0x07);
  uart.deliver({5000, 'q'});
  const uint8_t idle = kLsrHoldingEmpty | kLsrTransmitterEmpty;

  EXPECT_EQ(uart.peek(kLsr, 0).value, idle);
  EXPECT_EQ(uart.peek(kLsr, 0).until, 5000);
  EXPECT_EQ(uart.peek(kLsr, 5000).value, idle | kLsrDataReady);
  EXPECT_EQ(uart.peek(kLsr, 5000).until, kNever);
  EXPECT_FALSE(uart.readHasSideEffects(kLsr, 5000)) << "no error bits to clear";
  EXPECT_FALSE(uart.readHasSideEffects(kRbrThrDll, 4999));
  EXPECT_TRUE(uart.readHasSideEffects(kRbrThrDll, 5000));
  EXPECT_EQ(uart.read(kLsr, 4999), idle);
  EXPECT_EQ(uart.read(kLsr, 5000), idle | kLsrDataReady);

  uart.deliver({6000, 'r', true});
  EXPECT_FALSE(uart.readHasSideEffects(kLsr, 6000))
      << "the byte with the error is not at the top, so reading leaves bit 7 set";
  uart.read(kRbrThrDll, 6000);
  EXPECT_TRUE(uart.readHasSideEffects(kLsr, 6000)) << "reading clears its parity error";
}

// Walks a busy chip through time, reading some registers as a program would,
// and checks at every step, for every register, that the forecast and the
// side effects foretold are what reads give, at every arrival within the
// forecast, and that the forecast ends exactly when they change.
TEST(UartPrediction, ForecastsAndSideEffectsAgreeWithReads) {
  Uart16550 uart;
  testing::RecordingOutput line;
  uart.attach(&line);
  testing::program(uart, 1, 0x87);  // 115200 bit/s, trigger level 8
  uart.write(kIerDlm, 0x0F, 0);
  for (uint8_t b : {'x', 'y', 'z'}) uart.write(kRbrThrDll, b, 0);
  std::vector<Time> arrivals;
  for (int i = 0; i < 20; ++i) {
    arrivals.push_back(50 * kMicrosecond + i * 90 * kMicrosecond);
    uart.deliver({arrivals.back(), static_cast<uint8_t>(0x40 + i), i == 9, i == 5 || i == 9, false});
  }

  for (int step = 0; step <= 80; ++step) {
    const Time t = step * 37 * kMicrosecond;
    SCOPED_TRACE(::testing::Message() << "t = " << t);
    for (int offset = 0; offset < 8; ++offset) testing::expectForecastHolds(uart, offset, t, arrivals);
    if (step % 3 == 0) uart.read(kRbrThrDll, t);
    if (step % 5 == 0) uart.read(kLsr, t);
    if (step % 7 == 0) uart.read(kIirFcr, t);
    if (step % 11 == 0) uart.read(kMsr, t);
  }
}

}  // namespace
}  // namespace bench
