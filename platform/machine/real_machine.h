#pragma once
// A real PC: the program's ports reached with the processor's in and out
// instructions, the BIOS COM table of this machine, the monotonic clock, and
// the user's terminal as the console.
//
// Principles of operation:
// - Everything that needs privileges happens first, before any port is
//   touched: open() reads the BIOS table (when the program uses it) and
//   grants the ports; the privileges are dropped next, and only then is the
//   console opened.
// - Port accesses go straight to the hardware, one byte each, in program
//   order; only delay() spaces them.
// - Console calls go to the ConsoleDevice; the process end restores the
//   terminal before it exits.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "machine/console_device.h"
#include "machine/machine.h"
#include "machine/port_needs.h"

namespace platform {

class RealMachine final : public Machine {
 public:
  // The table and the ports; nullptr and one line in `error` when the
  // process may not have them. No port has been touched either way.
  static RealMachine* open(const PortNeeds& needs, std::string& error);
  // The console, once the privileges are gone; false and one line in
  // `error` when there is none (the terminal is then left as it was).
  bool openConsole(std::string& error);

  uint8_t inportb(uint16_t port) override;
  void outportb(uint16_t port, uint8_t value) override;
  void delay(uint16_t ms) override;
  const uint16_t* biosComTable() override { return biosCom_; }
  int readKey() override;
  bool keyWaiting() override;
  Screen& screen() override { return screen_; }
  void screenChanged() override;
  void standardOutput(std::string_view bytes) override;

 private:
  RealMachine();
  void recordEnd(EndHow how, int status) override;

  // Zero for a program that does not use the table: it is not read then.
  uint16_t biosCom_[4] = {0, 0, 0, 0};
  Screen screen_;
  std::unique_ptr<ConsoleDevice> console_;
};

}  // namespace platform
