/*
 * Joins a PortAccess and a console into one machine and forwards calls to them. Construction needs
 * the ports; openConsole() must succeed before any key, screen or output call, since those use
 * console_ unchecked.
 */
#include "machine/real_machine.h"

#include "machine/precise_delay.h"

namespace platform {

RealMachine::RealMachine(std::unique_ptr<PortAccess> ports) : ports_(std::move(ports)) {
  screen_.reset();
  allowPreciseSleeps();
}

bool RealMachine::openConsole(std::string& error) {
  console_ = openConsoleDevice(screen_, error);
  if (console_ == nullptr) return false;
  // Attached after the console exists, because takeTypedKey() reads from it.
  ports_->attach(*this);
  return true;
}

void RealMachine::delay(uint16_t ms) { preciseDelay(ms); }

int RealMachine::readKey() { return console_->readKey(); }
bool RealMachine::keyWaiting() { return console_->keyWaiting(); }
void RealMachine::screenChanged() { console_->screenChanged(); }
void RealMachine::standardOutput(std::string_view bytes) { console_->standardOutput(bytes); }

bool RealMachine::takeTypedKey() {
  if (!console_->keyWaiting()) return false;
  // The key's value is dropped; the caller learns just that one was typed.
  console_->readKey();
  return true;
}

void RealMachine::beforeStop() { recordEnd(EndHow::Terminated, 1); }

void RealMachine::recordEnd(EndHow, int) {
  console_->restore();
  ports_->release();
}

}  // namespace platform
