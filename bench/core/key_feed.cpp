/*
 * A first-in, first-out queue of timed key codes: take() pops the front even if its time lies
 * ahead.
 */
#include "core/key_feed.h"

namespace bench {

void KeyFeed::press(Time at, const uint8_t* codes, size_t count) {
  for (size_t i = 0; i < count; ++i) codes_.push_back({at, codes[i]});
}

std::optional<KeyFeed::Code> KeyFeed::take() {
  if (codes_.empty()) return std::nullopt;
  Code next = codes_.front();
  codes_.pop_front();
  return next;
}

}  // namespace bench
