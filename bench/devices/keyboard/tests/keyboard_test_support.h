#pragma once
// A controller with timing that keeps each delay apart, and ways to drive it.
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <vector>

#include "devices/keyboard/keyboard_controller.h"

namespace bench {

inline bool operator==(const Forecast& a, const Forecast& b) { return a.value == b.value && a.until == b.until; }
inline void PrintTo(const Forecast& f, std::ostream* os) {
  *os << "{value 0x" << std::hex << int{f.value} << std::dec << ", until " << f.until << "}";
}

}  // namespace bench

namespace bench::testing {

inline constexpr KeyboardTiming kTestTiming{
    .keyHandling = 30 * kMicrosecond,
    .inputTaken = 1 * kMillisecond,
    .replyTime = 2 * kMillisecond,
    .selfTest = 300 * kMillisecond,
};

// Writes each byte to port 0x60, one every `spacing`, from `start` on; gives the time after the last.
inline Time writeBytes(KeyboardController& kbc, std::initializer_list<uint8_t> bytes, Time start = 0,
                       Time spacing = kSecond) {
  for (uint8_t b : bytes) {
    kbc.write(KeyboardController::kDataPort, b, start);
    start += spacing;
  }
  return start;
}

inline std::vector<uint8_t> bytesOf(const std::vector<TimedByte>& timed) {
  std::vector<uint8_t> bytes;
  for (const TimedByte& b : timed) bytes.push_back(b.byte);
  return bytes;
}

}  // namespace bench::testing
