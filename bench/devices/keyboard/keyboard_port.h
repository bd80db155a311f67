#pragma once
// The keyboard controller on a simulated PC's port space: it claims 0x60 and
// 0x64 and hands every access to the controller (see keyboard_controller.h).
#include "core/port_device.h"
#include "devices/keyboard/keyboard_controller.h"

namespace bench {

class KeyboardPort final : public PortDevice {
 public:
  explicit KeyboardPort(KeyboardTiming timing = {}) : controller_(timing) {}

  KeyboardController& controller() { return controller_; }
  const KeyboardController& controller() const { return controller_; }

  bool claims(uint16_t port) const override {
    return port == KeyboardController::kDataPort || port == KeyboardController::kStatusPort;
  }
  uint8_t read(uint16_t port, Time t) override { return controller_.read(port, t); }
  void write(uint16_t port, uint8_t value, Time t) override { controller_.write(port, value, t); }
  Forecast peek(uint16_t port, Time t, Time) const override { return controller_.peek(port, t); }
  bool readHasSideEffects(uint16_t port, Time t) const override { return controller_.readHasSideEffects(port, t); }

 private:
  KeyboardController controller_;
};

}  // namespace bench
