#pragma once
// Holds the chip's predictions against what reads then do: each read is made
// on a copy of the chip, so the chip itself is left as it was.
#include <gtest/gtest.h>

#include <ostream>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/time.h"
#include "devices/uart16550/uart16550.h"

namespace bench::testing {

struct ReadOutcome {
  int value;
  bool changesChip;  // some register forecasts otherwise after the read
  bool operator==(const ReadOutcome&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ReadOutcome& r) {
  return out << "value " << r.value << (r.changesChip ? ", changes the chip" : ", changes nothing");
}

inline ReadOutcome readOnCopy(const Uart16550& uart, int offset, Time at) {
  Uart16550 untouched = uart;
  Uart16550 read = uart;
  const uint8_t value = read.read(offset, at);
  bool changed = false;
  for (int other = 0; other < 8; ++other) {
    const Forecast before = untouched.peek(other, at);
    const Forecast after = read.peek(other, at);
    changed = changed || before.value != after.value || before.until != after.until;
  }
  if (std::getenv("DBGP")) { std::printf("readOnCopy %d at %lld -> %d changed %d\n", offset, (long long)at, value, changed); for (int o=0;o<8;++o){ auto a=untouched.peek(o,at), b=read.peek(o,at); std::printf("  %d: %02x %lld | %02x %lld\n", o, a.value,(long long)a.until,b.value,(long long)b.until);} }
  return {value, changed};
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
