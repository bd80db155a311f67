#include "machine/real_machine.h"

#include "machine/bios_com_table.h"
#include "machine/port_grant.h"
#include "machine/port_io.h"
#include "machine/precise_delay.h"
#include "machine/privilege_drop.h"

namespace platform {

RealMachine::RealMachine() { screen_.reset(); }

RealMachine* RealMachine::start(const PortNeeds& needs, std::string& error) {
  static RealMachine machine;
  if (needs.uartsAtBiosCom && !readBiosComTable(machine.biosCom_, error)) return nullptr;
  if (!grantPorts(portsToGrant(needs, machine.biosCom_), error)) return nullptr;
  if (!dropPrivileges(error)) return nullptr;
  allowPreciseSleeps();
  machine.console_ = openConsoleDevice(machine.screen_, error);
  if (machine.console_ == nullptr) return nullptr;
  return &machine;
}

uint8_t RealMachine::inportb(uint16_t port) { return portIn(port); }
void RealMachine::outportb(uint16_t port, uint8_t value) { portOut(port, value); }
void RealMachine::delay(uint16_t ms) { preciseDelay(ms); }

int RealMachine::readKey() { return console_->readKey(); }
bool RealMachine::keyWaiting() { return console_->keyWaiting(); }
void RealMachine::screenChanged() { console_->screenChanged(); }

void RealMachine::recordEnd(EndHow, int) { console_->restore(); }

}  // namespace platform
