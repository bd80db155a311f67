#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "devices/serial_line/null_modem_line.h"
#include "devices/uart16550/uart16550.h"
#include "devices/uart16550/uart_registers.h"
#include "forecast_check.h"
#include "uart_test_support.h"

namespace bench {
namespace {

using namespace uart;

// Where a register of `end` may start to read otherwise: the characters it
// sends and receives, and the ends of the forecasts chained from `t` on.
std::vector<Time> eventsAhead(const NullModemLine& line, const Uart16550& end, int index, Time t) {
  std::vector<Time> events;
  for (const ReceivedChar& c : line.receivedBy(index)) events.push_back(c.arrival);
  for (const SerialChar& c : line.sentBy(index)) {
    events.push_back(c.start);
    events.push_back(c.end());
  }
  for (int offset = 0; offset < 8; ++offset) {
    Time from = t;
    for (int segment = 0; segment < 4 && from != kNever; ++segment) {
      from = end.peek(offset, from).until;
      events.push_back(from);
    }
  }
  return events;
}

// Two chips on a null-modem line, driven by a seeded random program: bytes
// sent, often the same one again (NUL, as the receive buffer reads before
// anything came, among them), registers read, and now and then the FIFOs,
// loopback, frame or break reprogrammed. After every step each register's
// forecast at both ends must hold for every read it covers.
TEST(UartForecastProperty, RandomTrafficBetweenTwoChips) {
  std::array<Uart16550, 2> ends;
  NullModemLine line(ends[0], ends[1]);
  for (Uart16550& end : ends) {
    testing::program(end, 12, 0xC7);
    end.write(kIerDlm, 0x0F, 0);
  }
  std::mt19937 random(20261222);
  auto pick = [&random](auto... choices) {
    const std::array<int, sizeof...(choices)> all{choices...};
    return all[std::uniform_int_distribution<size_t>(0, all.size() - 1)(random)];
  };

  Time t = 0;
  for (int step = 0; step < 300; ++step) {
    t += std::uniform_int_distribution<Time>(0, 700 * kMicrosecond)(random);
    Uart16550& end = ends[random() % 2];
    const int action = std::uniform_int_distribution<int>(0, 99)(random);
    if (action < 35) {
      end.write(kRbrThrDll, static_cast<uint8_t>(pick(0, 'l', 'l', 'o')), t);
    } else if (action < 85) {
      end.read(pick(kRbrThrDll, kRbrThrDll, kIirFcr, kLsr, kLsr, kMsr, kMcr), t);
    } else if (action < 90) {
      end.write(kIirFcr, static_cast<uint8_t>(pick(0xC7, 0x07, 0x00, 0x41)), t);
    } else if (action < 95) {
      end.write(kMcr, static_cast<uint8_t>(pick(0x00, 0x03, 0x13)), t);
    } else {
      end.write(kLcr, static_cast<uint8_t>(pick(0x03, 0x03, 0x03, 0x1B, 0x43)), t);
    }
    SCOPED_TRACE(::testing::Message() << "step " << step << ", t = " << t);
    for (int index = 0; index < 2; ++index) {
      SCOPED_TRACE(::testing::Message() << "end " << index);
      const std::vector<Time> events = eventsAhead(line, ends[index], index, t);
      for (int offset = 0; offset < 8; ++offset) testing::expectForecastHolds(ends[index], offset, t, events);
    }
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace
}  // namespace bench
