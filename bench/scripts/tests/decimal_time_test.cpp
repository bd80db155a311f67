/*
 * Checks parseDecimalTime against two tables, one of texts it converts and one of texts it
 * refuses. A result carries a value in nanoseconds and a problem, and an empty problem means the
 * value holds. The problem is a phrase that callers put words in front of, as atTime does with
 * "time in seconds is", so its wording is part of what is checked.
 */
#include "scripts/decimal_time.h"

#include <gtest/gtest.h>

#include <string>

namespace bench {
namespace {

TEST(DecimalTime, ConvertsExactlyToNanoseconds) {
  struct Case {
    const char* text;
    Time unit;
    Time ns;
  };
  // The unit scales the number: 1.5 is 1'500'000'000 ns in seconds but 1'500'000 in milliseconds.
  // The last row is the largest time accepted, one nanosecond below kNever.
  const Case cases[] = {
      {"0", kSecond, 0},
      {"2", kSecond, 2'000'000'000},
      {"1.5", kSecond, 1'500'000'000},
      {"0.1", kSecond, 100'000'000},  // 0.1 has no exact binary form
      {"0.000250", kSecond, 250'000},
      {"0.000000001", kSecond, 1},
      {"0.0000000010", kSecond, 1},  // zeros past the nanosecond are fine
      {"12345.678901234", kSecond, 12'345'678'901'234},
      {"1.5", kMillisecond, 1'500'000},
      {"50", kMicrosecond, 50'000},
      {"0.001", kMicrosecond, 1},
      {"7", kNanosecond, 7},
      {"007.000", kNanosecond, 7},
      {"9223372036.854775806", kSecond, kNever - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DecimalTime t = parseDecimalTime(c.text, c.unit);
    EXPECT_EQ(t.problem, "");
    EXPECT_EQ(t.value, c.ns);
  }
}

TEST(DecimalTime, NamesWhatIsWrong) {
  struct Case {
    const char* text;
    Time unit;
    const char* problem;
  };
  // A number needs digits on both sides of its point. Whether it is too fine depends on the unit:
  // 1.0001 us would be 1000.1 ns.
  const Case cases[] = {
      {"", kSecond, "not a decimal number"},
      {".5", kSecond, "not a decimal number"},
      {"1.", kSecond, "not a decimal number"},
      {"1.2.3", kSecond, "not a decimal number"},
      {"1e3", kSecond, "not a decimal number"},
      {"-1", kSecond, "not a decimal number"},
      {"+1", kSecond, "not a decimal number"},
      {"0.0000000001", kSecond, "finer than a nanosecond"},
      {"0.5", kNanosecond, "finer than a nanosecond"},
      {"1.0001", kMicrosecond, "finer than a nanosecond"},
      {"9223372036.854775807", kSecond, "too large"},  // kNever itself
      {"9223372037", kSecond, "too large"},
      {"99999999999999999999", kNanosecond, "too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseDecimalTime(c.text, c.unit).problem, c.problem);
  }
}

}  // namespace
}  // namespace bench
