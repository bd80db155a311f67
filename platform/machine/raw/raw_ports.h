#pragma once
// The program's ports reached with the processor's in and out instructions,
// granted with ioperm for exactly the ranges it uses, and the BIOS COM table
// of this machine (or the one pcrun handed in).
//
// Principles of operation:
// - Every access is the instruction itself, in program order.
// - A UART's line status read right after one that showed nothing to do is
//   first slept for, watching the terminal, up to LineStatusPacing's
//   kRawSleep: short enough that a 16550 receiving at 115200 holds no more
//   than its trigger level by the read (line_status_pacing.h). Every other
//   port (the printer port's status lptrecv watches for clock edges) is
//   read at once, as fast as the program asks.
// - describe() names what the ports are, with their base in hexadecimal as
//   the PC's documents give them: "LPT1 378", "keyboard controller 60",
//   and each UART at a BIOS COM base, "COM1 3f8 9600 8N1", with the speed
//   and frame the program last set (uart_line_watch.h).
//
//   RawPorts::open(needs, error)  the table read (when the program uses it)
//                                 and the ports granted; nullptr and one
//                                 line in `error` when the process may not
//                                 have them. No port has been touched.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "machine/line_status_pacing.h"
#include "machine/port_access.h"
#include "machine/port_needs.h"
#include "machine/uart_line_watch.h"

namespace platform {

class RawPorts final : public PortAccess {
 public:
  static std::unique_ptr<RawPorts> open(const PortNeeds& needs, std::string& error);
  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;
  std::vector<std::string> describe() const override;

 private:
  // The COM slot whose UART has `port` among its registers, or -1.
  int uartAt(uint16_t port) const;

  std::vector<PortRange> fixed_;
  bool uarts_ = false;  // the UARTs at the BIOS COM bases are granted
  std::array<UartLineWatch, 4> lines_{};
  std::array<LineStatusPacing, 4> pacing_;
};

}  // namespace platform
