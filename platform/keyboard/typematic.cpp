#include "keyboard/typematic.h"

#include <array>

namespace platform {

namespace {

// Characters per second times ten, by the five rate bits.
constexpr std::array<int, 32> kRateTenths = {
    300, 267, 240, 218, 200, 185, 171, 160,  // B = 0
    150, 133, 120, 109, 100, 92,  86,  80,   // B = 1
    75,  67,  60,  55,  50,  46,  43,  40,   // B = 2
    37,  33,  30,  27,  25,  23,  21,  20,   // B = 3
};

}  // namespace

int typematicDelayMs(uint8_t argument) { return 250 * (((argument >> 5) & 0x03) + 1); }

int typematicRateTenths(uint8_t argument) { return kRateTenths[argument & 0x1F]; }

int typematicPeriodMs(uint8_t argument) { return 10000 / typematicRateTenths(argument); }

}  // namespace platform
