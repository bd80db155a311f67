/*
 * Opens direct port access in two steps, the BIOS table and then the grant, after which in() and
 * out() are single processor instructions.
 */
#include "machine/raw_ports.h"

#include "machine/bios_com_table.h"
#include "machine/port_grant.h"
#include "machine/port_io.h"

namespace platform {

std::unique_ptr<RawPorts> RawPorts::open(const PortNeeds& needs, std::string& error) {
  auto ports = std::make_unique<RawPorts>();
  if (needs.uartsAtBiosCom && !readBiosComTable(ports->biosCom_, error)) return nullptr;
  // The table has to be filled by now: its non-zero words add UART ranges.
  if (!grantPorts(portsToGrant(needs, ports->biosCom_), error)) return nullptr;
  return ports;
}

uint8_t RawPorts::in(uint16_t port) { return portIn(port); }
void RawPorts::out(uint16_t port, uint8_t value) { portOut(port, value); }

}  // namespace platform
