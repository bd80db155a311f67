// The ranges a real PC grants from a program's declaration and its BIOS table.
#include <gtest/gtest.h>

#include "machine/port_needs.h"

namespace {

using platform::PortNeeds;
using platform::PortRange;
using platform::portsToGrant;
using platform::portListText;

// One declaration and BIOS table with the ranges expected from them; PrintTo makes a failure show
// the case's name.
struct GrantCase {
  const char* name;
  std::vector<PortRange> fixed;  // the declaration's ranges
  bool uartsAtBiosCom;
  uint16_t biosCom[4];
  std::vector<PortRange> granted;
  friend void PrintTo(const GrantCase& c, std::ostream* os) { *os << c.name; }
};

class PortsToGrant : public testing::TestWithParam<GrantCase> {};

// The comparison covers order too: fixed ranges first, then UARTs in table order.
TEST_P(PortsToGrant, AreTheFixedRangesThenEightRegistersAtEachComBase) {
  const GrantCase& c = GetParam();
  PortNeeds needs;
  needs.ranges = c.fixed;
  needs.uartsAtBiosCom = c.uartsAtBiosCom;
  EXPECT_EQ(portsToGrant(needs, c.biosCom), c.granted);
}

// The first case has COM bases in its table but the flag off, so they add nothing. In the last,
// eight registers from 0xFFFC would pass 0xFFFF, so the range is cut to the 4 ports 0xFFFC to
// 0xFFFF.
const GrantCase kGrantCases[] = {
    {"FixedOnlyIgnoresTheTable", {{0x378, 2}, {0x64, 1}}, false, {0x3F8, 0x2F8, 0, 0}, {{0x378, 2}, {0x64, 1}}},
    {"UartsAtEveryNonZeroWord", {{0x21, 1}}, true, {0x3F8, 0, 0x3E8, 0x2E8},
     {{0x21, 1}, {0x3F8, 8}, {0x3E8, 8}, {0x2E8, 8}}},
    {"EmptyTableGivesTheMaskRegisterOnly", {{0x21, 1}}, true, {0, 0, 0, 0}, {{0x21, 1}}},
    {"BaseAtTheTopKeepsThePortsThatExist", {}, true, {0xFFFC, 0, 0, 0}, {{0xFFFC, 4}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, PortsToGrant, testing::ValuesIn(kGrantCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The last port is first + count - 1: 0x3f8 + 8 - 1 = 0x3ff. A count of 1 prints without a dash.
TEST(PortListText, NamesOnePortOrTheFirstAndLastOfARange) {
  EXPECT_EQ(portListText({{0x60, 1}, {0x3f8, 8}}), "0x60, 0x3f8-0x3ff");
}

}  // namespace
