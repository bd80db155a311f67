#include "machine/real_machine.h"

#include "machine/bios_com_table.h"
#include "machine/port_grant.h"
#include "machine/port_io.h"
#include "machine/precise_delay.h"

namespace platform {

RealMachine::RealMachine() { screen_.reset(); }

RealMachine* RealMachine::open(const PortNeeds& needs, std::string& error) {
  static RealMachine machine;
  if (needs.uartsAtBiosCom && !readBiosComTable(machine.biosCom_, error)) return nullptr;
  if (!grantPorts(portsToGrant(needs, machine.biosCom_), error)) return nullptr;
  allowPreciseSleeps();
  return &machine;
}

bool RealMachine::openConsole(std::string& error) {
  console_ = openConsoleDevice(screen_, error);
  return console_ != nullptr;
}

uint8_t RealMachine::inportb(uint16_t port) { return portIn(port); }
void RealMachine::outportb(uint16_t port, uint8_t value) { portOut(port, value); }
void RealMachine::delay(uint16_t ms) { preciseDelay(ms); }

int RealMachine::readKey() { return console_->readKey(); }
bool RealMachine::keyWaiting() { return console_->keyWaiting(); }
void RealMachine::screenChanged() { console_->screenChanged(); }
void RealMachine::standardOutput(std::string_view bytes) { console_->standardOutput(bytes); }

void RealMachine::recordEnd(EndHow, int) { console_->restore(); }

}  // namespace platform
