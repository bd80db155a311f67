/*
 * Checks the minimum times for SK high, SK low, DI setup and CS low. The parameterized cases write
 * raw register values at chosen nanoseconds, so that the last edge falls just inside or outside a
 * limit. The host tests then show that broken rules do not stop decoding and that DI setup is not
 * checked while a READ shifts out.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "devices/eeprom93c46/eeprom93c46.h"
#include "microwire_host.h"

namespace bench {
namespace {

using Rule = TimingViolation::Rule;

// Data register values: supply on, plus the lines named.
constexpr uint8_t kIdle = 0x18, kCs = 0x19, kCsSk = 0x1B, kCsDi = 0x1D, kCsSkDi = 0x1F, kSk = 0x1A;

struct TimingCase {
  const char* name;
  std::vector<std::pair<Time, uint8_t>> writes;  // after the supply goes on at 0
  std::optional<Rule> rule;                      // the one violation expected, at the last write
  const char* measured;                          // and the text it must show
};

class Eeprom93C46TimingRules : public ::testing::TestWithParam<TimingCase> {};

TEST_P(Eeprom93C46TimingRules, ReportsTheBrokenRuleAtItsEdge) {
  const TimingCase& c = GetParam();
  Eeprom93C46 chip;
  chip.dataRegisterWritten(0, kIdle);
  // Times must rise within a case, as each interval is measured from an earlier write.
  for (auto [t, value] : c.writes) chip.dataRegisterWritten(t, value);

  if (!c.rule) {
    EXPECT_TRUE(chip.violations().empty()) << chip.violations().front().text;
    return;
  }
  // ASSERT rather than EXPECT, because front() below needs an entry.
  ASSERT_EQ(chip.violations().size(), 1u);
  const TimingViolation& v = chip.violations().front();
  EXPECT_EQ(v.rule, *c.rule);
  EXPECT_EQ(v.time, c.writes.back().first);
  EXPECT_NE(v.text.find(c.measured), std::string::npos) << v.text;
}

// Each limit is tried from both sides. SK high from 2000 to 2200 is 200 ns and is reported, while
// 2000 to 2250 is 250 ns and passes. DI setup fails at 50 ns and passes at 100 ns; DI and SK
// changing in one write count as 0 ns. Pulses of 10 ns with CS low are not checked.
INSTANTIATE_TEST_SUITE_P(
    Edges, Eeprom93C46TimingRules,
    ::testing::Values(
        TimingCase{"SkHighTooShort", {{1000, kCs}, {2000, kCsSk}, {2200, kCs}}, Rule::SkHigh, "200 ns"},
        TimingCase{"SkHighAtMinimum", {{1000, kCs}, {2000, kCsSk}, {2250, kCs}}, std::nullopt, ""},
        TimingCase{"SkLowTooShort", {{1000, kCs}, {2000, kCsSk}, {3000, kCs}, {3200, kCsSk}}, Rule::SkLow, "200 ns"},
        TimingCase{"SkShortWhileCsLow", {{1000, kSk}, {1010, kIdle}, {1020, kSk}, {1030, kIdle}}, std::nullopt, ""},
        TimingCase{"DiSetupTooShort", {{1000, kCs}, {2000, kCsDi}, {2050, kCsSkDi}}, Rule::DiSetup, "50 ns"},
        TimingCase{"DiChangedWithSk", {{1000, kCs}, {2000, kCsSkDi}}, Rule::DiSetup, "0 ns"},
        TimingCase{"DiSetupAtMinimum", {{1000, kCs}, {2000, kCsDi}, {2100, kCsSkDi}}, std::nullopt, ""},
        TimingCase{"CsLowTooShort", {{1000, kCs}, {2000, kIdle}, {2100, kCs}}, Rule::CsLow, "100 ns"},
        TimingCase{"CsLowAtMinimum", {{1000, kCs}, {2000, kIdle}, {2250, kCs}}, std::nullopt, ""}),
    [](const ::testing::TestParamInfo<TimingCase>& info) { return std::string(info.param.name); });

TEST(Eeprom93C46TimingMinima, AreSettable) {
  Eeprom93C46 chip(Eeprom93C46Timing{.skHigh = 1 * kMicrosecond});
  chip.dataRegisterWritten(0, kCs | kIdle);
  chip.dataRegisterWritten(1000, kCsSk);
  // SK was high for 500 ns, which the default limit allows but the 1000 ns set here does not. The
  // text must name that limit.
  chip.dataRegisterWritten(1500, kCs);
  ASSERT_EQ(chip.violations().size(), 1u);
  EXPECT_NE(chip.violations().front().text.find("1000 ns"), std::string::npos) << chip.violations().front().text;
}

TEST(Eeprom93C46TimingHost, FastEdgesBreakTheRulesAndStillDecode) {
  Eeprom93C46 chip;
  EepromImage image = erasedEepromImage();
  image[3] = 0x0F0F;
  chip.loadImage(image);
  testing::MicrowireHost host(chip, 50 * kNanosecond);
  host.powerOn();
  EXPECT_EQ(host.read(3), 0x0F0F);
  host.read(3);  // CS low only 50 ns between the two

  std::vector<Rule> seen;
  for (const TimingViolation& v : chip.violations()) seen.push_back(v.rule);
  // Only the presence of each rule is checked, since many edges break the same one.
  for (Rule rule : {Rule::SkHigh, Rule::SkLow, Rule::DiSetup, Rule::CsLow})
    EXPECT_NE(std::find(seen.begin(), seen.end(), rule), seen.end()) << static_cast<int>(rule);
}

TEST(Eeprom93C46TimingHost, DiIsNotCheckedWhileReadShiftsOut) {
  Eeprom93C46 chip;
  testing::MicrowireHost host(chip);
  host.powerOn();
  host.beginFrame(0b10, 0);
  host.sk(false);
  // The host adds its spacing after a write, so this value sets the gap from the DI change to the
  // SK edge. It is restored before sk(true) so that the later edges are far apart again.
  host.setSpacing(50 * kNanosecond);
  host.di(true);  // 50 ns before the rising edge
  host.setSpacing(10 * kMillisecond);
  host.sk(true);
  host.sk(false);
  host.endFrame();
  EXPECT_TRUE(chip.violations().empty()) << chip.violations().front().text;
}

}  // namespace
}  // namespace bench
