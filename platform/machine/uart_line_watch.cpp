/*
 * Keeps the divisor and line control bytes as they are written, and reports a new format once the
 * latch is closed and the divisor is nonzero.
 */
#include "machine/uart_line_watch.h"

namespace platform {

namespace {
constexpr uint8_t kDivisorLatch = 0x80;
}  // namespace

bool UartLineWatch::write(int offset, uint8_t value) {
  bool latch = lcr_ & kDivisorLatch;
  if (offset == 0 && latch) dll_ = value;
  else if (offset == 1 && latch) dlm_ = value;
  else if (offset == 3) lcr_ = value;
  else return false;
  uint16_t divisor = static_cast<uint16_t>(dlm_ << 8 | dll_);
  // Tests lcr_ after the store, so the write that clears the latch bit can itself report the
  // change.
  if ((lcr_ & kDivisorLatch) || divisor == 0) return false;
  LineFormat format = lineFormatOf(divisor, lcr_);
  if (format == format_) return false;
  format_ = format;
  return true;
}

}  // namespace platform
