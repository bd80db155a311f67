#pragma once
// The AT keyboard's typematic (auto-repeat) setting, as the argument byte of
// its command 0xF3 encodes it:
//   bit 7      always 0 (ignored)
//   bits 6-5   delay before repeating starts: 00 250 ms, 01 500, 10 750, 11 1000
//   bits 4-0   repeat rate: a period of (8 + A) * 2^B * 4.17 ms, A = bits 2-0,
//              B = bits 4-3; from 30.0 characters per second (0x00) down to
//              2.0 (0x1F), as the keyboard's published table rounds them
//
// Calls:
//   typematicDelayMs(argument)     250, 500, 750 or 1000
//   typematicRateTenths(argument)  the table's rate in tenths of a character
//                                  per second (300 for 30.0 .. 20 for 2.0)
//   typematicPeriodMs(argument)    1000 / that rate, whole milliseconds
//                                  (33 for 30.0 .. 500 for 2.0)
#include <cstdint>

namespace platform {

// The power-up setting: 500 ms, 10.9 characters per second.
inline constexpr uint8_t kDefaultTypematic = 0x2B;

int typematicDelayMs(uint8_t argument);
int typematicRateTenths(uint8_t argument);
int typematicPeriodMs(uint8_t argument);

}  // namespace platform
