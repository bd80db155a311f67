#include "devices/serial_line/serial_char.h"

namespace bench {

uint32_t SerialChar::frameLevels() const {
  uint32_t levels = (data & ((1u << format.dataBits) - 1)) << 1;  // the start bit is 0
  int next = format.dataBits + 1;
  if (format.parity != Parity::None) levels |= uint32_t{format.parityLevel(data)} << next++;
  return levels | 1u << next;  // the stop bit
}

}  // namespace bench
