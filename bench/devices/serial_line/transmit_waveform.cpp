#include "devices/serial_line/transmit_waveform.h"

#include <algorithm>
#include <bit>

namespace bench {

void TransmitWaveform::add(const SerialChar& c) { chars_.push_back(c); }

void TransmitWaveform::removeStartingAfter(Time t) {
  while (!chars_.empty() && chars_.back().start > t) chars_.pop_back();
}

void TransmitWaveform::forgetFirst(size_t n) {
  chars_.erase(chars_.begin(), chars_.begin() + static_cast<std::ptrdiff_t>(n));
}

void TransmitWaveform::setBreak(Time t, bool on) {
  const bool breakHeld = breakEdges_.size() % 2 == 1;
  if (on != breakHeld) breakEdges_.push_back(t);
}

const SerialChar* TransmitWaveform::charAt(Time t) const {
  auto after =
      std::upper_bound(chars_.begin(), chars_.end(), t, [](Time x, const SerialChar& c) { return x < c.start; });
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
  if (auto edge = std::upper_bound(breakEdges_.begin(), breakEdges_.end(), t); edge != breakEdges_.end()) {
    next = *edge;
  }
  if (const SerialChar* c = charAt(t)) {
    for (int bit = 1; bit < c->bitCount(); ++bit) {
      if (c->bitStart(bit) > t) return std::min(next, c->bitStart(bit));
    }
    return std::min(next, c->end());
  }
  auto following =
      std::upper_bound(chars_.begin(), chars_.end(), t, [](Time x, const SerialChar& c) { return x < c.start; });
  if (following != chars_.end()) next = std::min(next, following->start);
  return next;
}

void TransmitWaveform::Changes::enter() {
  if (char_ >= waveform_.chars_.size()) {
    edge_ = kNever;
    return;
  }
  const SerialChar& c = waveform_.chars_[char_];
  levels_ = c.frameLevels();
  // A character begins and ends at the idle level: its edges are its start
  // and the bits whose level differs from the bit before.
  edges_ = ((levels_ ^ (levels_ << 1)) | 1u) & ((1u << c.bitCount()) - 1);
  edge_ = c.start;
}

// At each time the characters or the breaks have an edge, the level is what
// the characters give there, held low while a break is set.
std::optional<LevelChange> TransmitWaveform::Changes::next(Time before) {
  const std::vector<Time>& breakEdges = waveform_.breakEdges_;
  for (;;) {
    if (!begun_) enter();
    const Time t = std::min(edge_, breakEdge_ < breakEdges.size() ? breakEdges[breakEdge_] : kNever);
    if (t == kNever || t >= before) return std::nullopt;
    if (edge_ == t) {
      begun_ = true;
      charLevel_ = (levels_ >> std::countr_zero(edges_)) & 1;
      edges_ &= edges_ - 1;
      if (edges_ == 0) {
        ++char_;
        begun_ = false;
      } else {
        edge_ = waveform_.chars_[char_].bitStart(std::countr_zero(edges_));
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
