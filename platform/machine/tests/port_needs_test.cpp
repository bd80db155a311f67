// The ranges a real PC grants from a program's declaration and its BIOS table.
#include <gtest/gtest.h>

#include "machine/port_needs.h"

namespace {

using platform::PortNeeds;
using platform::PortRange;
using platform::portsToGrant;
using platform::portListText;

struct GrantCase {
  const char* name;
  PortNeeds needs;
  uint16_t biosCom[4];
  std::vector<PortRange> granted;
  friend void PrintTo(const GrantCase& c, std::ostream* os) { *os << c.name; }
};

class PortsToGrant : public testing::TestWithParam<GrantCase> {};

TEST_P(PortsToGrant, AreTheFixedRangesThenEightRegistersAtEachComBase) {
  const GrantCase& c = GetParam();
  EXPECT_EQ(portsToGrant(c.needs, c.biosCom), c.granted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PortsToGrant,
    testing::Values(
        GrantCase{"FixedOnlyIgnoresTheTable", {{{0x378, 2}, {0x64, 1}}}, {0x3F8, 0x2F8, 0, 0}, {{0x378, 2}, {0x64, 1}}},
        GrantCase{"UartsAtEveryNonZeroWord", {{{0x21, 1}}, true}, {0x3F8, 0, 0x3E8, 0x2E8},
                  {{0x21, 1}, {0x3F8, 8}, {0x3E8, 8}, {0x2E8, 8}}},
        GrantCase{"EmptyTableGivesTheMaskRegisterOnly", {{{0x21, 1}}, true}, {0, 0, 0, 0}, {{0x21, 1}}},
        GrantCase{"BaseAtTheTopKeepsThePortsThatExist", {{}, true}, {0xFFFC, 0, 0, 0}, {{0xFFFC, 4}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PortListText, NamesOnePortOrTheFirstAndLastOfARange) {
  EXPECT_EQ(portListText({{0x60, 1}, {0x3f8, 8}}), "0x60, 0x3f8-0x3ff");
}

}  // namespace
