#include "devices/serial_line/serial_format.h"

#include <bit>

namespace bench {

bool SerialFormat::parityLevel(uint8_t data) const {
  const uint8_t mask = static_cast<uint8_t>((1u << dataBits) - 1);
  const bool oddOnes = std::popcount(static_cast<uint8_t>(data & mask)) % 2 == 1;
  switch (parity) {
    case Parity::Odd: return !oddOnes;  // makes the count of ones odd
    case Parity::Even: return oddOnes;  // makes it even
    case Parity::Mark: return true;
    case Parity::Space:
    case Parity::None: break;
  }
  return false;
}

}  // namespace bench
