#pragma once
// The I/O ports a program uses, as its executable declares them to
// platform::run, and the ranges a real PC grants it from that declaration.
//
//   PortNeeds{.ranges = {{0x378, 2}}}                        fixed ports only
//   PortNeeds{.ranges = {{0x21, 1}}, .uartsAtBiosCom = true}  plus a UART's
//                                       eight registers at each COM base
//   portsToGrant(needs, biosCom)  every range to open, in that order
//   portListText(ranges)          "0x378-0x379, 0x64", for messages
//   unusedDevice(needs, map, name)  the refusal of a device option that
//                                 maps ports the program does not use
//                                 ("--com2: cellprog has no COM2 ..."), or
//                                 empty when every one maps some it uses
#include <cstdint>
#include <string>
#include <vector>

#include "machine/drivers/device_map.h"

namespace platform {

struct PortRange {
  uint16_t first;
  uint16_t count;
  bool operator==(const PortRange&) const = default;
};

struct PortNeeds {
  std::vector<PortRange> ranges;
  bool uartsAtBiosCom = false;  // base+0 to base+7 of every non-zero BIOS COM word
};

std::vector<PortRange> portsToGrant(const PortNeeds& needs, const uint16_t biosCom[4]);
std::string portListText(const std::vector<PortRange>& ranges);
std::string unusedDevice(const PortNeeds& needs, const DeviceMap& map, const std::string& name);

}  // namespace platform
