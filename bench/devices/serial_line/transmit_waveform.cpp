#include "devices/serial_line/transmit_waveform.h"

#include <algorithm>

namespace bench {

void TransmitWaveform::add(const SerialChar& c) { chars_.push_back(c); }

void TransmitWaveform::removeStartingAfter(Time t) {
  while (!chars_.empty() && chars_.back().start > t) chars_.pop_back();
}

void TransmitWaveform::setBreak(Time t, bool on) {
  const bool breakHeld = breakEdges_.size() % 2 == 1;
  if (on != breakHeld) breakEdges_.push_back(t);
}

const SerialChar* TransmitWaveform::charAt(Time t) const {
  auto after = std::upper_bound(chars_.begin(), chars_.end(), t,
                                [](Time x, const SerialChar& c) { return x < c.start; });
  if (after == chars_.begin()) return nullptr;
  const SerialChar& c = *(after - 1);
  return t < c.end() ? &c : nullptr;
}

bool TransmitWaveform::breakAt(Time t) const {
  // An odd number of edges at or before t means the break is held.
  auto edges = std::upper_bound(breakEdges_.begin(), breakEdges_.end(), t) - breakEdges_.begin();
  return edges % 2 == 1;
}

bool TransmitWaveform::level(Time t) const {
  if (breakAt(t)) return false;
  const SerialChar* c = charAt(t);
  if (c == nullptr) return true;
  int bit = 0;
  while (bit + 1 < c->bitCount() && c->bitStart(bit + 1) <= t) ++bit;
  return c->bitLevel(bit);
}

Time TransmitWaveform::nextChange(Time t) const {
  Time next = kNever;
  if (auto edge = std::upper_bound(breakEdges_.begin(), breakEdges_.end(), t);
      edge != breakEdges_.end()) {
    next = *edge;
  }
  if (const SerialChar* c = charAt(t)) {
    for (int bit = 1; bit < c->bitCount(); ++bit) {
      if (c->bitStart(bit) > t) return std::min(next, c->bitStart(bit));
    }
    return std::min(next, c->end());
  }
  auto following = std::upper_bound(chars_.begin(), chars_.end(), t,
                                    [](Time x, const SerialChar& c) { return x < c.start; });
  if (following != chars_.end()) next = std::min(next, following->start);
  return next;
}


Time TransmitWaveform::Changes::nextCharEdge() const {
  if (char_ == waveform_.chars_.size()) return kNever;
  const SerialChar& c = waveform_.chars_[char_];
  return bit_ < c.bitCount() ? c.bitStart(bit_) : c.end();
}

// At each time the characters or the breaks have an edge, the level is what
// the characters give there, held low while a break is set.
std::optional<LevelChange> TransmitWaveform::Changes::next() {
  const std::vector<Time>& breakEdges = waveform_.breakEdges_;
  for (;;) {
    const Time charEdge = nextCharEdge();
    const Time t = std::min(charEdge, breakEdge_ < breakEdges.size() ? breakEdges[breakEdge_] : kNever);
    if (t == kNever) return std::nullopt;
    // A character may start where the one before ends: both edges count.
    for (Time edge = charEdge; edge == t; edge = nextCharEdge()) {
      const SerialChar& c = waveform_.chars_[char_];
      charLevel_ = bit_ < c.bitCount() ? c.bitLevel(bit_) : true;
      if (++bit_ > c.bitCount()) {
        ++char_;
        bit_ = 0;
      }
    }
    while (breakEdge_ < breakEdges.size() && breakEdges[breakEdge_] == t) ++breakEdge_;
    if (const bool level = charLevel_ && breakEdge_ % 2 == 0; level != line_) {
      line_ = level;
      return LevelChange{t, level};
    }
  }
}

}  // namespace bench
