/*
 * Joins the ports, the screen and the terminal into one machine, passing calls between them. The
 * ports call back through the host interface to wait, take keys or update the status row, and
 * those callbacks use the console, so openConsole must succeed before the machine is used.
 */
#include "machine/real_machine.h"

#include "machine/precise_delay.h"

namespace platform {

namespace {

constexpr const char* kWayOut = "Ctrl-] leaves";

const char* endHowText(EndHow how) {
  switch (how) {
    case EndHow::Return: return "return";
    case EndHow::Terminated: return "terminated";
    default: return "exit";
  }
}

}  // namespace

RealMachine::RealMachine(std::unique_ptr<PortAccess> ports) : ports_(std::move(ports)) {
  screen_.reset();
  allowPreciseSleeps();
}

bool RealMachine::openConsole(std::string& error) {
  console_ = openConsoleDevice(screen_, error);
  if (console_ == nullptr) return false;
  // Attached only once console_ is set, since the ports' callbacks dereference it.
  ports_->attach(*this);
  devicesChanged();
  return true;
}

void RealMachine::delay(uint16_t ms) { preciseDelay(ms); }

int RealMachine::readKey() { return console_->readKey(); }
bool RealMachine::keyWaiting() { return console_->keyWaiting(); }
void RealMachine::screenChanged() { console_->screenChanged(); }
void RealMachine::standardOutput(std::string_view bytes) { console_->standardOutput(bytes); }

bool RealMachine::takeTypedKey() {
  // Tested first so that a poll with no key typed returns without reading. The key itself is
  // discarded.
  if (!console_->keyWaiting()) return false;
  console_->readKey();
  return true;
}

void RealMachine::devicesChanged() {
  std::string status = kWayOut;
  for (const std::string& device : ports_->describe()) status += "  " + device;
  console_->showStatus(status);
}

void RealMachine::beforeStop(const std::string& why) {
  console_->restore("stopped", why.c_str());
  ports_->release();
}

void RealMachine::recordEnd(EndHow how, int) {
  console_->restore(endHowText(how), "");
  ports_->release();
}

}  // namespace platform
