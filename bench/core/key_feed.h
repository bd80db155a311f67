#pragma once
// The keys one program receives: key codes with the virtual time at which
// each arrives. Keys typed ahead (a script without times) are in the buffer
// from the start.
#include <cstdint>
#include <deque>
#include <optional>

#include "core/time.h"

namespace bench {

class KeyFeed {
 public:
  static constexpr Time kTypedAhead = -1;

  // Appends the codes of one key press arriving at `at` (not earlier than
  // the keys already there).
  void press(Time at, const uint8_t* codes, size_t count);

  bool waiting(Time t) const { return !codes_.empty() && codes_.front().at <= t; }
  // When the next code arrives after t, if none waits at t; kNever when none will.
  Time nextArrival() const { return codes_.empty() ? kNever : codes_.front().at; }

  struct Code {
    Time at;
    uint8_t code;
  };
  // The next code, waiting or still to come.
  std::optional<Code> take();

 private:
  std::deque<Code> codes_;
};

}  // namespace bench
