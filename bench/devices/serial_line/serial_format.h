#pragma once
// Framing and timing of asynchronous serial characters as a PC UART makes
// them: a 1.8432 MHz clock divided by 16 and by the divisor latch, so one bit
// lasts divisor / 115200 s. That is not a whole number of nanoseconds, so every
// edge of a character is computed from the character's start (the exact
// rational, rounded down once) and never by adding rounded bit times.
#include <cstdint>

#include "core/time.h"

namespace bench {

enum class Parity : uint8_t { None, Odd, Even, Mark, Space };

struct SerialFormat {
  uint32_t divisor = 1;  // 1..65536
  uint8_t dataBits = 8;  // 5..8
  Parity parity = Parity::None;
  uint8_t stopHalfBits = 2;  // 2, 3 (one and a half stop bits) or 4

  // Duration of `halfBits` half bit times, rounded down to the nanosecond:
  // half a bit is divisor * 16 / 1.8432 MHz / 2 = divisor * 78125 / 18 ns.
  Time span(int64_t halfBits) const { return halfBits * divisor * 78125 / 18; }
  // Bits before the stop bit: start, data, and parity when there is one.
  int bitsBeforeStop() const { return 1 + dataBits + (parity != Parity::None); }
  int frameHalfBits() const { return 2 * bitsBeforeStop() + stopHalfBits; }
  Time frameTime() const { return span(frameHalfBits()); }
  // The level of the parity bit that goes with `data`.
  bool parityLevel(uint8_t data) const;

  bool operator==(const SerialFormat&) const = default;
};

}  // namespace bench
