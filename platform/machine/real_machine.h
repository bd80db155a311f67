#pragma once
// A real PC: the program's ports (raw, or mapped onto the kernel's drivers),
// the monotonic clock, and the user's terminal as the console.
//
// Principles of operation:
// - Everything that needs privileges happens first, before any port is
//   touched: the PortAccess is opened (ports granted or devices opened, the
//   BIOS table made); the privileges are dropped next, and only then is the
//   console opened.
// - Port accesses go to the PortAccess, one byte each, in program order;
//   only delay() spaces them, and the waits of a program's idle polls
//   (line_status_pacing.h), which end at once for a byte or a key.
// - Console calls go to the ConsoleDevice; the process end restores the
//   terminal and releases the ports' devices before it exits, the end line
//   saying how the program ended.
// - The console's status row shows the way out and each device with its
//   state: "Ctrl-] leaves  COM1 /dev/ttyUSB0 9600 8N1". The ports say when
//   that changes, so it is drawn again only then.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "machine/console_device.h"
#include "machine/machine.h"
#include "machine/port_access.h"

namespace platform {

class RealMachine final : public Machine, private PortHost {
 public:
  explicit RealMachine(std::unique_ptr<PortAccess> ports);
  // The console, once the privileges are gone; false and one line in
  // `error` when there is none (the terminal is then left as it was).
  bool openConsole(std::string& error);

  uint8_t inportb(uint16_t port) override { return ports_->in(port); }
  void outportb(uint16_t port, uint8_t value) override { ports_->out(port, value); }
  void delay(uint16_t ms) override;
  const uint16_t* biosComTable() override { return ports_->biosComTable(); }
  int readKey() override;
  bool keyWaiting() override;
  Screen& screen() override { return screen_; }
  void screenChanged() override;
  void standardOutput(std::string_view bytes) override;

 private:
  void recordEnd(EndHow how, int status) override;
  bool takeTypedKey() override;
  void idle(int device, int64_t ns) override { console_->waitForInput(device, ns); }
  void devicesChanged() override;
  void beforeStop(const std::string& why) override;

  std::unique_ptr<PortAccess> ports_;
  Screen screen_;
  std::unique_ptr<ConsoleDevice> console_;
};

}  // namespace platform
