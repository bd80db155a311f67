#include "machine/port_needs.h"

#include <algorithm>
#include <cstdio>

namespace platform {

namespace {

constexpr int kUartRegisters = 8;
constexpr int kPortSpace = 0x10000;
constexpr uint16_t kPrinterData = 0x378, kKeyboardData = 0x60;

bool uses(const PortNeeds& needs, uint16_t port) {
  return std::any_of(needs.ranges.begin(), needs.ranges.end(),
                     [port](const PortRange& r) { return port >= r.first && port - r.first < r.count; });
}

// "0x378-0x379: give --lpt1", what the program uses and the options that map it.
std::string whatItUses(const PortNeeds& needs) {
  std::string ports = portListText(needs.ranges);
  if (needs.uartsAtBiosCom) ports += (ports.empty() ? "" : " and ") + std::string("a UART at each BIOS COM base");
  std::string options;
  auto offer = [&options](const std::string& option) { options += (options.empty() ? "" : ", ") + option; };
  if (uses(needs, kPrinterData)) offer(kLpt1Option);
  if (needs.uartsAtBiosCom) offer(comOption(0) + " to " + comOption(3));
  if (uses(needs, kKeyboardData)) offer(kKeyboardOption);
  return ports + (options.empty() ? ", none a device option maps" : ": give " + options);
}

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
    if (range.count == 1) std::snprintf(text, sizeof text, "0x%x", range.first);
    else std::snprintf(text, sizeof text, "0x%x-0x%x", range.first, range.first + range.count - 1);
    list += (list.empty() ? "" : ", ") + std::string(text);
  }
  return list;
}

std::string unusedDevice(const PortNeeds& needs, const DeviceMap& map, const std::string& name) {
  std::string refusal;
  if (!map.lpt1.empty() && !uses(needs, kPrinterData))
    refusal = std::string(kLpt1Option) + ": " + name + " has no printer port";
  for (int com = 0; com < 4 && refusal.empty(); ++com)
    if (!map.com[com].empty() && !needs.uartsAtBiosCom)
      refusal = comOption(com) + ": " + name + " has no COM" + std::to_string(com + 1);
  if (refusal.empty() && !map.keyboard.empty() && !uses(needs, kKeyboardData))
    refusal = std::string(kKeyboardOption) + ": " + name + " does not write to the keyboard";
  return refusal.empty() ? "" : refusal + " (it uses " + whatItUses(needs) + ")";
}

}  // namespace platform
