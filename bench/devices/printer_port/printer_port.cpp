/*
 * Serves port reads from two latches and from status lines computed on demand from the attached
 * drivers; writes update a latch, and data writes also notify the listeners.
 */
#include "devices/printer_port/printer_port.h"

#include <algorithm>

namespace bench {

void PrinterPort::write(uint16_t port, uint8_t value, Time t) {
  switch (port) {
    case kData:
      data_ = value;
      for (auto& listener : listeners_) listener(t, value);
      break;
    case kControl: control_ = value; break;
    default:  // the status register is read only
      break;
  }
}

uint8_t PrinterPort::status(Time t) const {
  uint8_t value = kFloatingStatus;
  // Each driver replaces just the bits in its mask, so a later one wins an overlap: mask 0x80 with
  // level 0x80 turns 0x7F into 0xFF.
  for (const StatusDriver& d : drivers_) value = static_cast<uint8_t>((value & ~d.mask) | (d.levels(t) & d.mask));
  return value;
}

Forecast PrinterPort::peek(uint16_t port, Time t, Time) const {
  switch (port) {
    case kData: return {data_, kNever};
    case kControl: return {static_cast<uint8_t>(control_ | 0xE0), kNever};
    default: {
      Time until = kNever;
      for (const StatusDriver& d : drivers_) until = std::min(until, d.nextChange(t));
      return {status(t), until};
    }
  }
}

}  // namespace bench
