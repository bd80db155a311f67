#pragma once
// The serial ports a run wires, checked before any PC is built: the UARTs
// the BIOS COM table puts on every PC keep clear of the other devices and of
// one another, every port wired has a UART, none is wired twice, and a cut
// is on a port that something is wired to. Each check throws
// std::runtime_error with one line.
//
//   SerialPortsCheck(biosCom)  checks the table
//   take(port)                 a line's end, a peer's port or a bridged one
//   checkCut(port)             a cut of the line on `port`
#include <cstdint>
#include <vector>

#include "run_options/options.h"

namespace bench {

class SerialPortsCheck {
 public:
  explicit SerialPortsCheck(const uint16_t biosCom[4]);

  void take(PortName port);
  void checkCut(PortName port) const;

 private:
  uint16_t biosCom_[4];
  std::vector<PortName> taken_;
};

}  // namespace bench
