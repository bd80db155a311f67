#pragma once
// The program's ports reached with the processor's in and out instructions,
// granted with ioperm for exactly the ranges it uses, and the BIOS COM table
// of this machine (or the one pcrun handed in).
//
//   RawPorts::open(needs, error)  the table read (when the program uses it)
//                                 and the ports granted; nullptr and one
//                                 line in `error` when the process may not
//                                 have them. No port has been touched.
#include <memory>
#include <string>

#include "machine/port_access.h"
#include "machine/port_needs.h"

namespace platform {

class RawPorts final : public PortAccess {
 public:
  static std::unique_ptr<RawPorts> open(const PortNeeds& needs, std::string& error);
  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;
};

}  // namespace platform
