#pragma once
// Holds the chip's predictions against what reads then do: each read is made
// on a copy of the chip, so the chip itself is left as it was.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "core/time.h"
#include "devices/uart16550/uart16550.h"
#include "devices/uart16550/uart_registers.h"

namespace bench::testing {

// What the chip shows from `at` on: every register's forecast, then what
// reads give as they empty the receive FIFO (two bytes alike in it differ
// from one only there).
inline std::vector<Time> observe(Uart16550 uart, Time at) {
  std::vector<Time> seen;
  for (int offset = 0; offset < 8; ++offset) {
    const Forecast f = uart.peek(offset, at);
    seen.push_back(f.value);
    seen.push_back(f.until);
  }
  for (int offset : {uart::kMsr, uart::kIirFcr}) seen.push_back(uart.read(offset, at));
  for (int taken = 0; taken <= ReceiveFifo::kDepth; ++taken) {
    const uint8_t status = uart.read(uart::kLsr, at);
    seen.push_back(status);
    if (!(status & uart::kLsrDataReady)) break;
    seen.push_back(uart.read(uart::kRbrThrDll, at));
  }
  return seen;
}

struct ReadOutcome {
  int value;
  bool changesChip;  // the chip shows otherwise after the read
  bool operator==(const ReadOutcome&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ReadOutcome& r) {
  return out << "value " << r.value << (r.changesChip ? ", changes the chip" : ", changes nothing");
}

inline ReadOutcome readOnCopy(const Uart16550& uart, int offset, Time at) {
  Uart16550 read = uart;
  const uint8_t value = read.read(offset, at);
  return {value, observe(uart, at) != observe(read, at)};
}

// peek(offset, from) and readHasSideEffects(offset, from) together say what
// every read in [from, until) does: checked at `from`, at the given probes
// that fall in the forecast, and just before its end. A read at the end does
// something else, or the forecast would have gone on.
inline void expectForecastHolds(const Uart16550& uart, int offset, Time from, const std::vector<Time>& probes) {
  SCOPED_TRACE(::testing::Message() << "offset " << offset << ", forecast from " << from);
  const Forecast f = uart.peek(offset, from);
  const ReadOutcome predicted{f.value, uart.readHasSideEffects(offset, from)};
  std::vector<Time> times = {from, f.until == kNever ? from + kSecond : f.until - 1};
  for (Time p : probes) {
    if (p > from && p < f.until) times.push_back(p);
  }
  for (Time at : times) {
    EXPECT_EQ(readOnCopy(uart, offset, at), predicted) << "read at " << at << ", forecast until " << f.until;
  }
  if (f.until != kNever) {
    EXPECT_NE(readOnCopy(uart, offset, f.until), predicted) << "read at the forecast's end " << f.until;
  }
}

}  // namespace bench::testing
