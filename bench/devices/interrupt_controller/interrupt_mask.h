#pragma once
// The 8259 interrupt controller's mask register at 0x21 (a 1 in bit n masks
// IRQ n). Only the mask register is modelled: it reads back what was written,
// starting as a PC BIOS leaves it, with the timer, keyboard, cascade and
// floppy interrupts (IRQ 0, 1, 2, 6) enabled.
#include "core/port_device.h"

namespace bench {

class InterruptMask final : public PortDevice {
 public:
  static constexpr uint16_t kPort = 0x21;
  static constexpr uint8_t kAfterBios = 0xB8;

  bool claims(uint16_t port) const override { return port == kPort; }
  uint8_t read(uint16_t, Time) override { return mask_; }
  void write(uint16_t, uint8_t value, Time) override { mask_ = value; }
  Forecast peek(uint16_t, Time, Time) const override { return {mask_, kNever}; }
  bool isLatch(uint16_t) const override { return true; }

 private:
  uint8_t mask_ = kAfterBios;
};

}  // namespace bench
