#include "machine/bench/read_forecasts.h"

#include <algorithm>

namespace platform {

// The reply's forecasts, but none of the queue's ports: the queue's own
// reads change those.
uint8_t ReadForecasts::take(benchlink::Op op, uint32_t input, const benchlink::Reply& reply) {
  if (reply.forgetForecasts) forgetAll();
  if (op == benchlink::Op::In) {
    haveQueue_ = reply.hasQueue;
    if (haveQueue_) {
      queue_ = reply.queue;
      queue_.count = std::min<uint8_t>(queue_.count, benchlink::kQueueLength);
      popped_ = 0;
    }
  }
  auto queued = [&](uint32_t port) { return haveQueue_ && (port == queue_.statusPort || port == queue_.dataPort); };
  for (Forecast& f : forecasts_)
    if (queued(f.input)) f.input = kNoInput;
  if (reply.count > 0 && !queued(input)) keep(input, reply.segments, reply.count, reply.latch);
  for (int i = 0; reply.forgetForecasts && i < std::min<int>(reply.companionCount, benchlink::kCompanions); ++i) {
    const benchlink::Companion& c = reply.companions[i];
    if (c.count > 0 && !queued(c.port))
      keep(c.port, c.segments, std::min<int>(c.count, benchlink::kCompanionSegments), false);
  }
  return reply.value;
}

void ReadForecasts::keep(uint32_t input, const benchlink::Segment* segments, int count, bool latch) {
  Forecast* slot = nullptr;
  for (Forecast& f : forecasts_)
    if (f.input == input) slot = &f;
  if (slot == nullptr) {
    for (Forecast& f : forecasts_)
      if (f.input == kNoInput) slot = &f;
  }
  if (slot == nullptr) {
    slot = &forecasts_[nextVictim_];
    nextVictim_ = (nextVictim_ + 1) % kForecasts;
  }
  slot->input = input;
  slot->latch = latch;
  slot->count = static_cast<uint16_t>(std::min(count, benchlink::kMaxSegments));
  slot->current = 0;
  std::copy_n(segments, slot->count, slot->segments);
}

void ReadForecasts::written(uint16_t port, uint8_t value) {
  forgetAll();
  haveQueue_ = false;
  for (Forecast& f : forecasts_) {
    if (f.input != port || !f.latch) continue;
    f.segments[0] = {benchlink::kNever, value};
    f.count = 1;
    f.current = 0;
  }
}

void ReadForecasts::forgetAll() {
  for (Forecast& f : forecasts_)
    if (!f.latch) f.input = kNoInput;
}

void ReadForecasts::forget(uint32_t input) {
  for (Forecast& f : forecasts_)
    if (f.input == input) f.input = kNoInput;
}

// A read the bench answered may have changed the device: what is known of
// it now can differ from what the reads before showed.
int64_t ReadForecasts::end(uint32_t input, uint8_t value, int64_t clock) const {
  if (haveQueue_ && input == queue_.statusPort && clock < queue_.until) {
    // The status changes at the next arrival, or when the queue runs out.
    int64_t end = queue_.until;
    int arrived = 0;
    for (int i = 0; i < queue_.count; ++i) {
      if (queue_.arrivals[i] > clock) end = std::min(end, queue_.arrivals[i]);
      else ++arrived;
    }
    const uint8_t now = static_cast<uint8_t>(queue_.statusOthers | (arrived > popped_ ? queue_.readyMask : 0));
    return now == value ? end : clock;
  }
  for (const Forecast& f : forecasts_) {
    if (f.input != input) continue;
    int current = f.current;
    while (current < f.count && f.segments[current].until <= clock) ++current;
    return current < f.count && f.segments[current].value == value ? f.segments[current].until : clock;
  }
  return clock;  // no forecast: nothing may be skipped
}

}  // namespace platform
