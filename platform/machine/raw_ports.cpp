/*
 * Passes each port access to the processor, with a possible sleep before repeated idle reads of a
 * UART's line status. Opening fills the BIOS COM table, and later accesses use it to find the slot
 * whose pacing they update.
 */
#include "machine/raw_ports.h"

#include "machine/bios_com_table.h"
#include "machine/port_grant.h"
#include "machine/port_io.h"

namespace platform {

namespace {
constexpr int kUartRegisters = 8;
}  // namespace

std::unique_ptr<RawPorts> RawPorts::open(const PortNeeds& needs, std::string& error) {
  auto ports = std::make_unique<RawPorts>();
  if (needs.uartsAtBiosCom && !readBiosComTable(ports->biosCom_, error)) return nullptr;
  if (!grantPorts(portsToGrant(needs, ports->biosCom_), error)) return nullptr;
  return ports;
}

uint8_t RawPorts::in(uint16_t port) {
  const int com = uartAt(port);
  if (com < 0) return portIn(port);
  const int offset = port - biosCom_[com];
  if (pacing_[com].idleRead(offset) && host_ != nullptr) host_->idle(-1, LineStatusPacing::kRawSleep);
  const uint8_t value = portIn(port);
  // Reported after the read because the value decides whether the poll counts as idle: 0x60 does,
  // 0x61, with a byte received, does not.
  pacing_[com].accessed(offset, value);
  return value;
}

void RawPorts::out(uint16_t port, uint8_t value) {
  // A write makes the next line status read answer without a sleep.
  if (const int com = uartAt(port); com >= 0) pacing_[com].wrote(port - biosCom_[com]);
  portOut(port, value);
}

int RawPorts::uartAt(uint16_t port) const {
  for (int com = 0; com < 4; ++com)
    if (biosCom_[com] != 0 && port >= biosCom_[com] && port < biosCom_[com] + kUartRegisters) return com;
  return -1;
}

}  // namespace platform
