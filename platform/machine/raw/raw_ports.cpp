/*
 * Runs the program's port accesses on the hardware and keeps a little state per COM slot beside
 * them. Each access is matched to a slot by the table read at open; a match feeds that slot's
 * pacing, and writes also feed its line watch, from which the device list takes speed and frame.
 * Other ports go straight through.
 */
#include "machine/raw/raw_ports.h"

#include <cstdio>

#include "machine/raw/bios_com_table.h"
#include "machine/raw/port_grant.h"
#include "machine/raw/port_io.h"

namespace platform {

namespace {

constexpr int kUartRegisters = 8;

std::string hex(unsigned value) {
  // Room for seven digits and the terminator; a port number needs at most four.
  char text[8];
  std::snprintf(text, sizeof text, "%x", value);
  return text;
}

// The name of a fixed range of ports, for people; empty for one that is no
// device of its own (the interrupt controller's mask).
std::string rangeName(const PortRange& range) {
  if (range.first == 0x378) return "LPT1 378";
  if (range.first == 0x60 || range.first == 0x64) return "keyboard controller " + hex(range.first);
  if (range.first == 0x21) return "";
  return "ports " + portListText({range});
}

}  // namespace

std::unique_ptr<RawPorts> RawPorts::open(const PortNeeds& needs, std::string& error) {
  auto ports = std::make_unique<RawPorts>();
  // The table comes first because the ranges to grant are worked out from its bases.
  if (needs.uartsAtBiosCom && !readBiosComTable(ports->biosCom_, error)) return nullptr;
  if (!grantPorts(portsToGrant(needs, ports->biosCom_), error)) return nullptr;
  ports->fixed_ = needs.ranges;
  ports->uarts_ = needs.uartsAtBiosCom;
  return ports;
}

uint8_t RawPorts::in(uint16_t port) {
  const int com = uartAt(port);
  if (com < 0) return portIn(port);
  const int offset = port - biosCom_[com];
  // Sleeping before the read, not after, lets the value returned show what arrived meanwhile.
  // Without an attached host there is no sleep.
  if (pacing_[com].idleRead(offset) && host_ != nullptr) host_->idle(-1, LineStatusPacing::kRawSleep);
  const uint8_t value = portIn(port);
  pacing_[com].accessed(offset, value);
  return value;
}

void RawPorts::out(uint16_t port, uint8_t value) {
  portOut(port, value);
  const int com = uartAt(port);
  if (com < 0) return;
  const int offset = port - biosCom_[com];
  pacing_[com].wrote(offset);
  if (lines_[com].write(offset, value)) devicesChanged();
}

int RawPorts::uartAt(uint16_t port) const {
  // A base of 0 is an empty slot. With base 0x3F8, ports 0x3F8 to 0x3FF match, and 0x3FD gives
  // offset 5, the line status.
  for (int com = 0; uarts_ && com < 4; ++com)
    if (biosCom_[com] != 0 && port >= biosCom_[com] && port < biosCom_[com] + kUartRegisters) return com;
  return -1;
}

std::vector<std::string> RawPorts::describe() const {
  std::vector<std::string> devices;
  for (const PortRange& range : fixed_)
    if (std::string name = rangeName(range); !name.empty()) devices.push_back(name);
  for (int com = 0; uarts_ && com < 4; ++com) {
    if (biosCom_[com] == 0) continue;
    std::string text = "COM" + std::to_string(com + 1) + " " + hex(biosCom_[com]);
    if (lines_[com].format().speed != 0) text += " " + lineFormatText(lines_[com].format());
    devices.push_back(text);
  }
  return devices;
}

}  // namespace platform
