/*
 * Both directions walk one table that pairs each variable name with a pointer into a map, so a
 * device added there is set and read alike.
 */
#include "machine/drivers/device_map.h"

#include <cstdlib>
#include <utility>

namespace platform {

namespace {

// Each device of the map with the variable that carries it.
std::array<std::pair<const char*, std::string*>, 6> variables(DeviceMap& map) {
  return {{{"PCRUN_LPT1", &map.lpt1},
           {"PCRUN_COM1", &map.com[0]},
           {"PCRUN_COM2", &map.com[1]},
           {"PCRUN_COM3", &map.com[2]},
           {"PCRUN_COM4", &map.com[3]},
           {"PCRUN_KEYBOARD", &map.keyboard}}};
}

}  // namespace

bool DeviceMap::empty() const {
  for (const std::string& device : com)
    if (!device.empty()) return false;
  return lpt1.empty() && keyboard.empty();
}

void handDeviceMap(const DeviceMap& map) {
  // The table needs writable strings, hence a copy of the const map.
  DeviceMap copy = map;
  for (auto [name, device] : variables(copy)) {
    // Unsetting keeps an inherited value from passing as a mapping.
    if (device->empty()) unsetenv(name);
    else setenv(name, device->c_str(), 1);
  }
}

DeviceMap takeDeviceMap() {
  DeviceMap map;
  for (auto [name, device] : variables(map)) {
    // The value is copied before unsetenv(), which may invalidate getenv()'s pointer.
    if (const char* value = std::getenv(name)) *device = value;
    unsetenv(name);
  }
  return map;
}

std::string comOption(int com) { return "--com" + std::to_string(com + 1); }

}  // namespace platform
