#pragma once
// How a real PC's machine reaches the program's I/O ports: straight through
// the processor (raw_ports.h) or mapped onto the kernel's drivers
// (driver_ports.h). The machine around it is the same either way.
//
// Principles of operation:
// - Everything that needs privileges or may be refused is done when the
//   access is opened, before the console: the ports granted or the devices
//   opened, and the BIOS COM table made. No port is touched then.
// - in() and out() are the program's accesses, one byte each, in order.
// - A read that can only show what it showed last time may first wait
//   through the PortHost, watching the terminal (line_status_pacing.h).
// - A mapping that cannot go on (a port it has no device for, a device that
//   failed) ends the program through the PortHost with one line.
// - What describe() says changes only in an access (the program sets a
//   speed, a device goes away), and the access tells the PortHost then: the
//   console shows it without asking at every access.
//
// Calls:
//   in(port), out(port, value)  one access
//   biosComTable()              the four COM base words the program sees
//   describe()                  each device and its state, for people:
//                               "COM1 /dev/ttyUSB0 9600 8N1", "LPT1 378"
//   attach(host)                once the console is open
//   release()                   at the process end: gives devices back
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// What a port mapping may ask of the machine around it.
class PortHost {
 public:
  // A key typed on the program's console was waiting and has been taken.
  virtual bool takeTypedKey() = 0;
  // The program polls a register that has nothing new to show: waits until
  // a key, input or a hang-up on `device` (a descriptor, or -1 for none),
  // or at most `ns` nanoseconds (line_status_pacing.h says how long).
  virtual void idle(int device, int64_t ns) = 0;
  // What the ports' describe() says has changed.
  virtual void devicesChanged() {}
  // Ends the program: the terminal restored (its end line saying `why`) and
  // the devices released first, then `why` on one line on standard error
  // unless that is a terminal, status 1.
  [[noreturn]] void stop(const std::string& why);

 protected:
  ~PortHost() = default;
  virtual void beforeStop(const std::string& why) = 0;
};

class PortAccess {
 public:
  virtual ~PortAccess() = default;
  virtual uint8_t in(uint16_t port) = 0;
  virtual void out(uint16_t port, uint8_t value) = 0;
  const uint16_t* biosComTable() const { return biosCom_; }
  virtual std::vector<std::string> describe() const = 0;
  void attach(PortHost& host) { host_ = &host; }
  virtual void release() {}

 protected:
  void devicesChanged() {
    if (host_ != nullptr) host_->devicesChanged();
  }

  PortHost* host_ = nullptr;
  uint16_t biosCom_[4] = {0, 0, 0, 0};  // zero for a program that does not use it
};

}  // namespace platform
