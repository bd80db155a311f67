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
  receiver_.withdrawAfter(t);
  while (!sampled_.empty() && sampled_.back().received.arrival > t) sampled_.pop_back();
  SamplerState state = sampled_.empty() ? SamplerState{} : sampled_.back().next;
  const SerialFormat format = receiver_.receiveFormat();
  while (auto got = sampleNextChar(state, *this, format)) {
    const bool delivered = !overlapsCut(got->startEdge, got->received.arrival);
    sampled_.push_back({got->received, delivered, got->next});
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

Time LineDirection::windowEnd(const CutWindow& w) const {
  if (w.to == kNever) return kNever;
  const SerialChar* c = sent_.charAt(w.to);
  return c != nullptr && c->start < w.to ? c->end() : w.to;
}

bool LineDirection::overlapsCut(Time from, Time to) const {
  return std::any_of(cuts_.begin(), cuts_.end(),
                     [&](const CutWindow& w) { return from < windowEnd(w) && to > w.from; });
}

bool LineDirection::level(Time t) const {
  for (const CutWindow& w : cuts_) {
    if (w.from <= t && t < windowEnd(w)) return true;
  }
  return sent_.level(t);
}

Time LineDirection::nextChange(Time t) const {
  Time next = sent_.nextChange(t);
  for (const CutWindow& w : cuts_) {
    const Time end = windowEnd(w);
    if (w.from > t) next = std::min(next, w.from);
    if (end > t) next = std::min(next, end);
  }
  return next;
}

}  // namespace bench
