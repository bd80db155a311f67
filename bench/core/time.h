#pragma once
// Virtual time of the simulated PC, in nanoseconds since the run began.
#include <cstdint>
#include <limits>

namespace bench {

using Time = int64_t;

inline constexpr Time kNanosecond = 1;
inline constexpr Time kMicrosecond = 1000;
inline constexpr Time kMillisecond = 1000 * kMicrosecond;
inline constexpr Time kSecond = 1000 * kMillisecond;
inline constexpr Time kNever = std::numeric_limits<Time>::max();

// What a side-effect-free read of a port gives from some moment on, and until
// when it is certain to keep giving it (kNever: until an input changes it).
struct Forecast {
  uint8_t value;
  Time until;
};

}  // namespace bench
