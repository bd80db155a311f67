#include <errno.h>
#include <linux/capability.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "command_line/option_reader.h"
#include "machine/bench/bench_machine.h"
#include "machine/drivers/device_map.h"
#include "machine/drivers/driver_ports.h"
#include "machine/port_needs.h"
#include "machine/privilege_drop.h"
#include "machine/raw/bios_com_table.h"
#include "machine/raw/raw_ports.h"
#include "machine/real_machine.h"

namespace platform {

namespace {

Machine* current = nullptr;
int failureStatus = 1;

Machine* say(const std::string& why) {
  sayError(program_invocation_short_name, why);
  return nullptr;
}

// What the user handed in cannot be used: nothing was tried.
Machine* refuseInput(const std::string& why) {
  failureStatus = 2;
  return say(why);
}

// The program may not have its ports or table here.
Machine* refuse(const std::string& why) {
  const char* name = program_invocation_short_name;
  return say(why + "; on a real PC it needs root or CAP_SYS_RAWIO, and `pcbench " + name + "` runs it simulated");
}

// The ports the program runs on: the devices pcrun mapped, or the raw ports.
// `keep` is the capability those devices need at every call.
std::unique_ptr<PortAccess> openPorts(const PortNeeds& needs, int& keep) {
  std::string error;
  DeviceMap devices = takeDeviceMap();
  if (devices.empty()) {
    // A set-user-ID program would open the ports its user chose.
    if (getauxval(AT_SECURE) && std::getenv(kHandedBiosComVariable) != nullptr) {
      refuseInput(std::string("a set-user-ID program takes no BIOS COM table from ") + kHandedBiosComVariable +
                  " (pcrun --bios-com); without it, it reads the firmware's table");
      return nullptr;
    }
    std::unique_ptr<PortAccess> raw = RawPorts::open(needs, error);
    if (raw == nullptr) refuse(error);
    return raw;
  }
  // A set-user-ID program would open whatever device its user names.
  if (getauxval(AT_SECURE)) {
    refuseInput("a set-user-ID program takes no devices from pcrun (start pcrun as the user who may open them)");
    return nullptr;
  }
  if (std::string unused = unusedDevice(needs, devices, program_invocation_short_name); !unused.empty()) {
    refuseInput(unused);
    return nullptr;
  }
  std::unique_ptr<DriverPorts> drivers = DriverPorts::open(devices, error);
  if (drivers == nullptr) say(error);
  if (drivers != nullptr && drivers->keepsConsoleRight()) keep = CAP_SYS_TTY_CONFIG;
  return drivers;
}

Machine* start(const PortNeeds& needs) {
  std::string error;
  if (BenchMachine* bench = BenchMachine::attach()) {
    // The bench needs no privileges: a set-user-ID program keeps none. It
    // touches no device and runs as the bench's own user, as the bench's
    // records and the files its tests hand it are that user's.
    return dropPrivileges(error, kNoCapability, false) ? bench : say(error);
  }
  int keep = kNoCapability;
  std::unique_ptr<PortAccess> ports = openPorts(needs, keep);
  if (ports == nullptr) return nullptr;
  if (!dropPrivileges(error, keep)) return say(error);
  static std::unique_ptr<RealMachine> real;
  real = std::make_unique<RealMachine>(std::move(ports));
  if (!real->openConsole(error)) return say(error);
  return real.get();
}

}  // namespace

Machine* startMachine(const PortNeeds& needs) {
  current = start(needs);
  return current;
}

Machine& currentMachine() { return *current; }

int startFailureStatus() { return failureStatus; }

void Machine::end(EndHow how, int status) {
  recordEnd(how, status);
  std::fflush(nullptr);
  _exit(status);
}

}  // namespace platform
