#pragma once
// The printer port LPT1 at 0x378 (data latch, reads back what was written),
// 0x379 (status inputs, driven by what is attached) and 0x37A (control latch).
//
// Status lines nobody drives float high through the port's pull-ups; bit 7
// is the inverted BUSY input, so a floating BUSY reads 0. Bits 0 to 2 do not
// exist on a standard port and read 1.
#include <cstdint>
#include <functional>
#include <vector>

#include "core/port_device.h"

namespace bench {

// Something wired to the status inputs: which bits it drives and their levels.
struct StatusDriver {
  uint8_t mask;
  std::function<uint8_t(Time)> levels;   // bits within mask
  std::function<Time(Time)> nextChange;  // first change after t, or kNever
};

class PrinterPort final : public PortDevice {
 public:
  static constexpr uint16_t kData = 0x378, kStatus = 0x379, kControl = 0x37A;
  static constexpr uint8_t kFloatingStatus = 0x7F;

  bool claims(uint16_t port) const override { return port >= kData && port <= kControl; }

  void attach(StatusDriver driver) { drivers_.push_back(std::move(driver)); }
  // Called after every write of the data register, with the new latch value.
  void onDataWritten(std::function<void(Time, uint8_t)> listener) { listeners_.push_back(std::move(listener)); }

  uint8_t read(uint16_t port, Time t) override { return peek(port, t, kNever).value; }
  void write(uint16_t port, uint8_t value, Time t) override;
  Forecast peek(uint16_t port, Time t, Time horizon) const override;
  bool isLatch(uint16_t port) const override { return port == kData; }
  uint8_t dataLatch() const { return data_; }

 private:
  uint8_t status(Time t) const;

  uint8_t data_ = 0x00;
  uint8_t control_ = 0x0C;
  std::vector<StatusDriver> drivers_;
  std::vector<std::function<void(Time, uint8_t)>> listeners_;
};

}  // namespace bench
