#include "devices/serial_line/serial_char.h"

namespace bench {

bool SerialChar::bitLevel(int index) const {
  if (index == 0) return false;
  if (index <= format.dataBits) return (data >> (index - 1)) & 1;
  if (index == format.dataBits + 1 && format.parity != Parity::None) {
    return format.parityLevel(data);
  }
  return true;
}

}  // namespace bench
