/*
 * Builds the list of port ranges a program needs and writes such lists as text for messages.
 */
#include "machine/port_needs.h"

#include <algorithm>
#include <cstdio>

namespace platform {

namespace {
constexpr int kUartRegisters = 8;
constexpr int kPortSpace = 0x10000;
}  // namespace

std::vector<PortRange> portsToGrant(const PortNeeds& needs, const uint16_t biosCom[4]) {
  std::vector<PortRange> grant = needs.ranges;
  if (needs.uartsAtBiosCom) {
    for (int com = 0; com < 4; ++com) {
      // A zero word is an empty slot. Base 0xFFFC gets 4 ports, since 0x10000 - 0xFFFC is less
      // than 8.
      uint16_t base = biosCom[com];
      // A base near the top of the port space keeps only the registers it has.
      if (base != 0) grant.push_back({base, static_cast<uint16_t>(std::min(kUartRegisters, kPortSpace - base))});
    }
  }
  return grant;
}

std::string portListText(const std::vector<PortRange>& ranges) {
  std::string list;
  for (const PortRange& range : ranges) {
    char text[32];
    // First 0x3F8 with count 8 prints as 0x3f8-0x3ff; the end is inclusive.
    if (range.count == 1)
      std::snprintf(text, sizeof text, "0x%x", range.first);
    else
      std::snprintf(text, sizeof text, "0x%x-0x%x", range.first, range.first + range.count - 1);
    list += (list.empty() ? "" : ", ") + std::string(text);
  }
  return list;
}

}  // namespace platform
