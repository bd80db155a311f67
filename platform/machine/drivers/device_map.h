#pragma once
// The devices pcrun maps a program's ports onto, as its options name them,
// and how they reach the program: one environment variable per device.
//
// Principles of operation:
// - pcrun removes every variable of the map, then sets those of its options;
//   the program reads them once at start and removes them.
// - A map with no device means the raw ports.
//
//   handDeviceMap(map)   sets the variables (pcrun, before it starts the program)
//   takeDeviceMap()      reads and removes them (the program, at start)
//   deviceOption(...)    the pcrun option that maps a device, "--com2"
#include <array>
#include <string>

namespace platform {

struct DeviceMap {
  std::string lpt1;                // a ppdev device: 0x378 and 0x379
  std::array<std::string, 4> com;  // ttys: the UARTs of COM1 to COM4
  std::string keyboard;            // a virtual console: 0x60
  bool empty() const;
};

void handDeviceMap(const DeviceMap& map);
DeviceMap takeDeviceMap();

inline constexpr const char* kLpt1Option = "--lpt1";
inline constexpr const char* kKeyboardOption = "--keyboard";
std::string comOption(int com);  // com 0 to 3: "--com1" to "--com4"

}  // namespace platform
