#pragma once
// The program's ports mapped onto the kernel's drivers, as pcrun's options
// name the devices (device_map.h); no privileges needed.
//
// Principles of operation:
// - The map, port by port:
//     0x378, 0x379       --lpt1: the printer port's data and status
//                        registers through ppdev (ppdev_port.h)
//     base+0 to base+7   --com1 to --com4: a 16550 over a tty (tty_uart.h)
//                        at the slot's usual base, 3f8, 2f8, 3e8 or 2e8
//     0x21               with any --com: the interrupt controller's mask, a
//                        plain register that drives nothing
//     0x60 writes        --keyboard: the keyboard's commands as the
//                        console's keyboard calls (console_keyboard.h)
//     0x64 reads         always: the keyboard controller's status, idle
//                        (0x14), with bit 1 (input buffer full) set once for
//                        each key typed on the program's own terminal, which
//                        the read takes
// - The BIOS COM table lists exactly the mapped COM slots.
// - Every device is opened by open(), before the console; the first that
//   cannot be had is the one line of the refusal.
// - An access to a port the map does not reach, or a printer port or
//   keyboard call that fails, ends the program with one line naming the
//   option it needs (or the failure). A tty that goes away is a dead line
//   until it comes back (tty_uart.h); the program runs on.
// - A program polling a UART's line status with nothing arriving waits in
//   poll() on the tty and the terminal between its reads, up to
//   LineStatusPacing::kTtyWait (line_status_pacing.h).
//
// Calls:
//   DriverPorts::open(map, error)  nullptr and one line in `error`
//   keepsConsoleRight()            the keyboard is mapped: the process must
//                                  keep CAP_SYS_TTY_CONFIG for its calls
//   describe()                     "LPT1 /dev/parport0 claimed", "COM1
//                                  /dev/ttyUSB0 9600 8N1", "keyboard
//                                  /dev/tty3 ...", in that order
#include <array>
#include <memory>
#include <string>

#include "machine/drivers/console_keyboard.h"
#include "machine/drivers/device_map.h"
#include "machine/drivers/ppdev_port.h"
#include "machine/drivers/tty_uart.h"
#include "machine/line_status_pacing.h"
#include "machine/port_access.h"

namespace platform {

class DriverPorts final : public PortAccess {
 public:
  static std::unique_ptr<DriverPorts> open(const DeviceMap& map, std::string& error);

  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;
  std::vector<std::string> describe() const override;
  void release() override;
  bool keepsConsoleRight() const { return keyboard_ != nullptr; }

 private:
  // The UART whose registers hold `port`, and the register's offset.
  TtyUart* uartAt(uint16_t port, int& offset);
  uint8_t readUart(TtyUart& uart, LineStatusPacing& pacing, int offset);
  bool uartsMapped() const;
  [[noreturn]] void unmapped(uint16_t port, const char* access);
  void checkDevices();
  uint32_t deviceChanges() const;

  uint32_t changesShown_ = 0;  // deviceChanges() when the host was last told
  std::unique_ptr<PpdevPort> printer_;
  std::array<std::unique_ptr<TtyUart>, 4> uarts_;
  std::array<LineStatusPacing, 4> pacing_;
  std::unique_ptr<ConsoleKeyboard> keyboard_;
  uint8_t interruptMask_ = 0;
};

}  // namespace platform
