// The ranges a real PC grants from a program's declaration and its BIOS table.
#include <gtest/gtest.h>

#include "machine/port_needs.h"

namespace {

using platform::PortNeeds;
using platform::PortRange;
using platform::portsToGrant;
using platform::portListText;

// One row of the table: a declaration, a BIOS table and the ranges they must give. The lists are
// compared with ==, so the order of the ranges counts too.
struct GrantCase {
  const char* name;
  std::vector<PortRange> fixed;  // the declaration's ranges
  bool uartsAtBiosCom;
  // A zero word is skipped and does not end the list: {0x3F8, 0, 0x3E8, 0x2E8} still grants the
  // last two bases.
  uint16_t biosCom[4];
  std::vector<PortRange> granted;
  friend void PrintTo(const GrantCase& c, std::ostream* os) { *os << c.name; }
};

class PortsToGrant : public testing::TestWithParam<GrantCase> {};

TEST_P(PortsToGrant, AreTheFixedRangesThenEightRegistersAtEachComBase) {
  const GrantCase& c = GetParam();
  PortNeeds needs;
  needs.ranges = c.fixed;
  needs.uartsAtBiosCom = c.uartsAtBiosCom;
  EXPECT_EQ(portsToGrant(needs, c.biosCom), c.granted);
}

// Eight registers from 0xFFFC would run past 0xFFFF, the last port, so the last row expects 0xFFFF
// - 0xFFFC + 1 = 4.
const GrantCase kGrantCases[] = {
    {"FixedOnlyIgnoresTheTable", {{0x378, 2}, {0x64, 1}}, false, {0x3F8, 0x2F8, 0, 0}, {{0x378, 2}, {0x64, 1}}},
    {"UartsAtEveryNonZeroWord",
     {{0x21, 1}},
     true,
     {0x3F8, 0, 0x3E8, 0x2E8},
     {{0x21, 1}, {0x3F8, 8}, {0x3E8, 8}, {0x2E8, 8}}},
    {"EmptyTableGivesTheMaskRegisterOnly", {{0x21, 1}}, true, {0, 0, 0, 0}, {{0x21, 1}}},
    {"BaseAtTheTopKeepsThePortsThatExist", {}, true, {0xFFFC, 0, 0, 0}, {{0xFFFC, 4}}},
};

// The names become part of the test names, so each must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PortsToGrant, testing::ValuesIn(kGrantCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PortListText, NamesOnePortOrTheFirstAndLastOfARange) {
  // The last port is first + count - 1: 0x3f8 + 8 - 1 = 0x3ff.
  EXPECT_EQ(portListText({{0x60, 1}, {0x3f8, 8}}), "0x60, 0x3f8-0x3ff");
}

TEST(UnusedDevice, RefusesAnOptionForPortsTheProgramDoesNotUse) {
  const PortNeeds cellprog{.ranges = {{0x378, 2}}};
  const PortNeeds lptrecv{.ranges = {{0x378, 2}, {0x64, 1}}};
  const PortNeeds comchat{.ranges = {{0x21, 1}}, .uartsAtBiosCom = true};
  const PortNeeds kbdset{.ranges = {{0x60, 1}}};
  platform::DeviceMap com2, lpt1, keyboard;
  // The index counts from zero, so com[1] is what --com2 sets.
  com2.com[1] = "/dev/null";
  lpt1.lpt1 = "/dev/parport0";
  keyboard.keyboard = "/dev/tty1";
  EXPECT_EQ(platform::unusedDevice(cellprog, com2, "cellprog"),
            "--com2: cellprog has no COM2 (it uses 0x378-0x379: give --lpt1)");
  EXPECT_EQ(
      platform::unusedDevice(comchat, lpt1, "comchat"),
      "--lpt1: comchat has no printer port (it uses 0x21 and a UART at each BIOS COM base: give --com1 to --com4)");
  // Port 0x64 alone does not make a program a keyboard writer; 0x60, which kbdset declares, does.
  EXPECT_EQ(platform::unusedDevice(lptrecv, keyboard, "lptrecv"),
            "--keyboard: lptrecv does not write to the keyboard (it uses 0x378-0x379, 0x64: give --lpt1)");
  EXPECT_EQ(platform::unusedDevice(kbdset, lpt1, "kbdset"),
            "--lpt1: kbdset has no printer port (it uses 0x60: give --keyboard)");
  // Each map is paired by its address with a program that uses its device; an empty text means no
  // refusal.
  for (const platform::DeviceMap* used : {&com2, &lpt1, &keyboard}) {
    const PortNeeds& owner = used == &com2 ? comchat : used == &lpt1 ? cellprog : kbdset;
    EXPECT_EQ(platform::unusedDevice(owner, *used, "x"), "");
  }
}

}  // namespace
