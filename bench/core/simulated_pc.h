#pragma once
// The PC one program runs on: its I/O port space and the devices on it.
// Ports no device claims read 0xFF and ignore writes, as on an open bus.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/port_device.h"

namespace bench {

class SimulatedPc {
 public:
  void add(std::unique_ptr<PortDevice> device) { devices_.push_back(std::move(device)); }
  // A key press reaches the keyboard controller at t (typed on the terminal).
  void onKeyPress(std::function<void(Time)> listener) { keyListener_ = std::move(listener); }
  void keyPressed(Time t) {
    if (keyListener_) keyListener_(t);
  }
  // Lines that show a person the state of the devices at t (beside the screen).
  void onDescribe(std::function<std::vector<std::string>(Time)> describe) { describe_ = std::move(describe); }
  std::vector<std::string> describe(Time t) const { return describe_ ? describe_(t) : std::vector<std::string>{}; }

  bool claims(uint16_t port) const { return find(port) != nullptr; }
  uint8_t read(uint16_t port, Time t) {
    PortDevice* d = find(port);
    return d ? d->read(port, t) : 0xFF;
  }
  void write(uint16_t port, uint8_t value, Time t) {
    if (PortDevice* d = find(port)) d->write(port, value, t);
  }
  Forecast peek(uint16_t port, Time t, Time horizon) const {
    const PortDevice* d = find(port);
    return d ? d->peek(port, t, horizon) : Forecast{0xFF, kNever};
  }
  bool readHasSideEffects(uint16_t port, Time t) const {
    const PortDevice* d = find(port);
    return d && d->readHasSideEffects(port, t);
  }
  bool receiveQueue(uint16_t port, Time from, Time limit, benchlink::ReceiveQueue& out) const {
    const PortDevice* d = find(port);
    return d && d->receiveQueue(port, from, limit, out);
  }
  bool isLatch(uint16_t port) const {
    const PortDevice* d = find(port);
    return d && d->isLatch(port);
  }
  Time lagBehindOtherPcs(uint16_t port) const {
    const PortDevice* d = find(port);
    return d ? d->lagBehindOtherPcs(port) : kNever;
  }

 private:
  PortDevice* find(uint16_t port) const {
    for (const auto& d : devices_)
      if (d->claims(port)) return d.get();
    return nullptr;
  }
  std::vector<std::unique_ptr<PortDevice>> devices_;
  std::function<void(Time)> keyListener_;
  std::function<std::vector<std::string>(Time)> describe_;
};

}  // namespace bench
