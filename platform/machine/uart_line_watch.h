#pragma once
// The line settings a program gives a 16550 through its registers, as it
// writes them: the divisor latch (offsets 0 and 1 while line control bit 7,
// DLAB, is set) and line control (offset 3). The frame they make counts once
// the latch is closed again, so the 5-bit format that line control holds
// while the divisor is written (0x80) is never taken for the line's.
//
// Calls:
//   write(offset, value)  a write to the UART; true when it changed the line's
//                         speed or frame
//   format()              the line's speed and frame (speed 0 until set)
#include <cstdint>

#include "machine/drivers/tty_line.h"

namespace platform {

class UartLineWatch {
 public:
  bool write(int offset, uint8_t value);
  const LineFormat& format() const { return format_; }

 private:
  uint8_t dll_ = 0, dlm_ = 0, lcr_ = 0;
  LineFormat format_{};
};

}  // namespace platform
