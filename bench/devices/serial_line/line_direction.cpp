#include "devices/serial_line/line_direction.h"

#include <algorithm>

namespace bench {

LineDirection::LineDirection(SerialEndpoint& receiver, const std::vector<CutWindow>& cuts)
    : receiver_(receiver), cuts_(cuts) {}

void LineDirection::send(const SerialChar& c) {
  sent_.add(c);
  resample(c.start);
}

void LineDirection::unsend(Time t) {
  sent_.removeStartingAfter(t);
  resample(t);
}

void LineDirection::setBreak(Time t, bool on) {
  sent_.setBreak(t, on);
  resample(t);
}

void LineDirection::resample(Time t) {
  bool withdrawn = false;
  while (!sampled_.empty() && sampled_.back().received.arrival > t) {
    withdrawn = withdrawn || sampled_.back().delivered;
    sampled_.pop_back();
  }
  if (withdrawn) receiver_.withdrawAfter(t);
  SamplerState state = sampled_.empty() ? SamplerState{} : sampled_.back().next;
  const SerialFormat format = receiver_.receiveFormat();
  while (auto got = sampleNextChar(state, *this, format)) {
    const bool delivered = cutLossAt(got->startEdge, got->received.arrival) == kNever;
    sampled_.push_back({got->received, got->startEdge, delivered, got->next});
    if (delivered) receiver_.deliver(got->received);
    state = got->next;
  }
}

std::vector<ReceivedChar> LineDirection::received() const {
  std::vector<ReceivedChar> chars;
  for (const Sampled& s : sampled_) {
    if (s.delivered) chars.push_back(s.received);
  }
  return chars;
}

// The last sample that arrived by `settled` can no longer be withdrawn, and
// every later one starts where it left the receiver or after.
size_t LineDirection::settledChars(Time settled) const {
  auto after = std::upper_bound(sampled_.begin(), sampled_.end(), settled,
                                [](Time t, const Sampled& x) { return t < x.received.arrival; });
  if (after == sampled_.begin()) return 0;
  const Time passed = std::min(settled, (after - 1)->next.at);
  const std::vector<SerialChar>& chars = sent_.chars();
  return static_cast<size_t>(
      std::partition_point(chars.begin(), chars.end(), [passed](const SerialChar& c) { return c.end() <= passed; }) -
      chars.begin());
}

void LineDirection::forget(size_t chars, Time settled, Time early) {
  const std::vector<SerialChar>& held = sent_.chars();
  const Time kept = chars < held.size() ? held[chars].start : kNever;
  size_t samples = 0;
  for (; samples + 1 < sampled_.size() && sampled_[samples + 1].received.arrival <= settled &&
         sampled_[samples].startEdge < kept;
       ++samples) {
    const Sampled& s = sampled_[samples];
    forgottenReceived_ += s.delivered ? 1 : 0;
    forgottenReceivedEarly_ += s.delivered && s.received.arrival < early ? 1 : 0;
  }
  sampled_.erase(sampled_.begin(), sampled_.begin() + static_cast<std::ptrdiff_t>(samples));
  sent_.forgetFirst(chars);
  forgottenSent_ += chars;
}

Time LineDirection::windowEnd(const CutWindow& w) const {
  if (w.to == kNever) return kNever;
  const SerialChar* c = sent_.charAt(w.to);
  return c != nullptr && c->start < w.to ? c->end() : w.to;
}

Time LineDirection::cutLossAt(Time from, Time to) const {
  for (const CutWindow& w : cuts_) {
    if (from < windowEnd(w) && to > w.from) return std::max(from, w.from);
  }
  return kNever;
}

// For a character sent on this direction the window's end needs no search:
// the only character it reaches past the restore is the one on the line at
// the restore, which began before it, so a sent character overlaps the
// window exactly when it overlaps the cut itself.
Time LineDirection::cutLossAt(const SerialChar& c) const {
  for (const CutWindow& w : cuts_) {
    if (c.end() > w.from && c.start < w.to) return std::max(c.start, w.from);
  }
  return kNever;
}

const SerialChar* LineDirection::sentCharReceivedAt(Time arrival) const {
  auto s = std::lower_bound(sampled_.begin(), sampled_.end(), arrival,
                            [](const Sampled& x, Time t) { return x.received.arrival < t; });
  if (s == sampled_.end() || s->received.arrival != arrival || !s->delivered) return nullptr;
  return sent_.charAt(s->startEdge);
}

// The end of the cuts that hold the line at `t`, windows that meet or
// overlap taken together; `t` itself when no cut holds it.
Time LineDirection::cutUntil(Time t) const {
  Time until = t;
  for (bool grown = true; grown && until != kNever;) {
    grown = false;
    for (const CutWindow& w : cuts_) {
      const Time end = windowEnd(w);
      if (w.from <= until && until < end) {
        until = end;
        grown = true;
      }
    }
  }
  return until;
}

bool LineDirection::level(Time t) const { return cutUntil(t) > t || sent_.level(t); }

// Inside a cut the level stays high whatever is sent, so the walk jumps to
// the cut's end: sampling across a cut costs nothing per character sent
// meanwhile.
Time LineDirection::nextChange(Time t) const {
  if (const Time until = cutUntil(t); until > t) return until;
  Time next = sent_.nextChange(t);
  for (const CutWindow& w : cuts_) {
    if (w.from > t) next = std::min(next, w.from);
  }
  return next;
}

}  // namespace bench
