#include "scripts/decimal_time.h"

namespace bench {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool allDigits(std::string_view s) {
  for (char c : s)
    if (!isDigit(c)) return false;
  return !s.empty();
}

}  // namespace

DecimalTime parseDecimalTime(std::string_view text, Time unit) {
  size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if (!allDigits(whole) || (point != std::string_view::npos && !allDigits(fraction)))
    return {0, "not a decimal number"};

  constexpr DecimalTime tooLarge{0, "too large"};
  Time value = 0;
  for (char c : whole)
    if (__builtin_mul_overflow(value, 10, &value) || __builtin_add_overflow(value, c - '0', &value)) return tooLarge;
  if (__builtin_mul_overflow(value, unit, &value)) return tooLarge;

  // Each fraction digit weighs a tenth of the one before; once a digit would
  // weigh less than a nanosecond, only zeros may follow.
  Time weight = unit;
  for (char c : fraction) {
    if (weight % 10 != 0) {
      if (c != '0') return {0, "finer than a nanosecond"};
      continue;
    }
    weight /= 10;
    if (__builtin_add_overflow(value, (c - '0') * weight, &value)) return tooLarge;
  }
  if (value == kNever) return tooLarge;
  return {value, {}};
}

}  // namespace bench
