#include <gtest/gtest.h>

#include <vector>

#include "devices/serial_line/null_modem_line.h"
#include "scripted_end.h"

namespace bench {
namespace {

using testing::bitNs;
using testing::ScriptedEnd;

TEST(TransmitData, CharactersAreIdleHighStartLowDataLsbFirstThenStopHigh) {
  struct Step {
    int bit;  // bit times after the start
    bool level;
  };
  struct Case {
    const char* name;
    SerialFormat format;
    uint8_t data;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"0x55 8N1", {1}, 0x55, {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}, {5, 1}, {6, 0}, {7, 1}, {8, 0}, {9, 1}}},
      {"0x0F 8N1", {12}, 0x0F, {{0, 0}, {1, 1}, {5, 0}, {9, 1}}},
      {"0x03 7E1, parity bit 0", {12, 7, Parity::Even}, 0x03, {{0, 0}, {1, 1}, {3, 0}, {9, 1}}},
      {"0x01 7O1, parity bit 0", {3, 7, Parity::Odd}, 0x01, {{0, 0}, {1, 1}, {2, 0}, {9, 1}}},
      {"0x00 5N1.5 mark parity", {2, 5, Parity::Mark, 3}, 0x00, {{0, 0}, {6, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedEnd a(c.format), b(c.format);
    NullModemLine line(a, b);
    const Time start = 3 * kMillisecond;
    a.send(start, {c.data});
    const std::vector<LevelChange> changes = line.transmitData(0);
    ASSERT_EQ(changes.size(), c.steps.size());
    for (size_t i = 0; i < changes.size(); ++i) {
      EXPECT_NEAR(static_cast<double>(changes[i].at - start), c.steps[i].bit * bitNs(c.format.divisor), 1.0)
          << "change " << i;
      EXPECT_EQ(changes[i].level, c.steps[i].level) << "change " << i;
    }
    EXPECT_TRUE(line.transmitData(1).empty()) << "the other end stayed idle";
  }
}

TEST(TransmitData, ABreakHoldsTheLineLow) {
  ScriptedEnd a({12}), b({12});
  NullModemLine line(a, b);
  a.send(0, {0xFF});
  a.output->setBreak(2 * kMillisecond, true);
  a.output->setBreak(5 * kMillisecond, false);
  const std::vector<LevelChange> expected = {{0, false},
                                             {static_cast<Time>(bitNs(12)), true},
                                             {2 * kMillisecond, false},
                                             {5 * kMillisecond, true}};
  EXPECT_EQ(line.transmitData(0), expected);
}

}  // namespace
}  // namespace bench
