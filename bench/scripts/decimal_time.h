#pragma once
// Decimal numbers of seconds or of another unit, taken to nanoseconds exactly:
// the digits are read as integers, never through floating point, so 0.1 s is
// 100000000 ns and not one less.
//
// Calls:
//   parseDecimalTime(text, unit)  text such as "2", "1.5" or "0.000250"
//                                 (digits, optionally a point and more digits)
//                                 counted in `unit` nanoseconds
#include <string_view>

#include "core/time.h"

namespace bench {

struct DecimalTime {
  Time value;                // in nanoseconds, when problem is empty
  std::string_view problem;  // why text is no time, empty when it is one
};

// A time below kNever, or the problem: not a decimal number, finer than a
// nanosecond (nonzero digits past the unit's last whole nanosecond), too large.
DecimalTime parseDecimalTime(std::string_view text, Time unit);

}  // namespace bench
