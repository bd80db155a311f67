#pragma once
// A character on a serial line: as a sender puts it on, and as a receiver
// takes it off.
#include <cstdint>

#include "core/time.h"
#include "devices/serial_line/serial_format.h"

namespace bench {

struct SerialChar {
  Time start = 0;    // falling edge of the start bit
  uint8_t data = 0;  // only the low format.dataBits bits are sent
  SerialFormat format;

  Time end() const { return start + format.frameTime(); }
  // Where bit `index` of the frame begins: 0 is the start bit, 1 to dataBits
  // the data bits (least significant first), then the parity bit if any,
  // then the stop bit, which lasts until end().
  Time bitStart(int index) const { return start + format.span(2 * index); }
  bool bitLevel(int index) const { return (frameLevels() >> index) & 1; }
  // The level of every bit of the frame: bit i of the result for bit i.
  uint32_t frameLevels() const;
  int bitCount() const { return format.bitsBeforeStop() + 1; }

  bool operator==(const SerialChar&) const = default;
};

struct ReceivedChar {
  Time arrival = 0;  // the receiver has the whole character
  uint8_t data = 0;
  bool parityError = false;
  bool framingError = false;     // the stop bit read 0
  bool breakIndication = false;  // the whole frame read 0

  bool operator==(const ReceivedChar&) const = default;
};

}  // namespace bench
