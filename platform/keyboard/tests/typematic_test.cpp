#include "keyboard/typematic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace platform {
namespace {

struct TypematicCase {
  uint8_t argument;
  int delayMs;
  int rateTenths;
};

TEST(Typematic, DecodesDelayAndRateFromTheF3Argument) {
  // clang-format off
  const TypematicCase cases[] = {
      {0x64, 1000, 200},  // 11 00100
      {0x00, 250, 300},   {0x1F, 250, 20}, {0x2B, 500, 109}, {0x0B, 250, 109}, {0x04, 250, 200},
      {0x4D, 750, 92},    {0x7F, 1000, 20}, {0x31, 500, 67}, {0x59, 750, 33},
      {0xE4, 1000, 200},  // bit 7 is not part of the setting
  };
  // clang-format on
  for (const TypematicCase& c : cases) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(typematicDelayMs(c.argument), c.delayMs);
    EXPECT_EQ(typematicRateTenths(c.argument), c.rateTenths);
  }
}

TEST(Typematic, PowerUpDefaultIs500MsAnd10Point9) {
  EXPECT_EQ(typematicDelayMs(kDefaultTypematic), 500);
  EXPECT_EQ(typematicRateTenths(kDefaultTypematic), 109);
}

// Every entry of the table is the period (8 + A) * 2^B / 240 s as a rate,
// to the table's one decimal, and the rates fall with the code.
TEST(Typematic, EveryRateFollowsThePeriodFormula) {
  for (int code = 0; code < 32; ++code) {
    SCOPED_TRACE(code);
    double period = (8 + (code & 7)) * std::pow(2.0, code >> 3) / 240.0;
    EXPECT_NEAR(typematicRateTenths(static_cast<uint8_t>(code)) / 10.0, 1.0 / period, 0.0501);
    if (code > 0) {
      EXPECT_LT(typematicRateTenths(static_cast<uint8_t>(code)), typematicRateTenths(static_cast<uint8_t>(code - 1)));
    }
  }
}

// The period handed to the kernel's keyboard calls: 1000 ms over the rate,
// so 0x64 asks for 50 ms, which the kernel's AT keyboard driver sends as 0x64.
TEST(Typematic, PeriodIsTheRatesReciprocalInMilliseconds) {
  const std::pair<uint8_t, int> cases[] = {{0x64, 50}, {0x00, 33}, {0x1F, 500}, {0x2B, 91}, {0x11, 149}, {0x17, 250}};
  for (auto [argument, periodMs] : cases) {
    SCOPED_TRACE(argument);
    EXPECT_EQ(typematicPeriodMs(argument), periodMs);
  }
}

}  // namespace
}  // namespace platform
