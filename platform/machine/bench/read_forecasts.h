#pragma once
// What the bench said reads will give, so that the program answers them
// without asking.
//
// Principles of operation:
// - A read's answer carries a forecast of that input (a port, or the key
//   state): its values and until when each holds. Up to four are kept; a
//   new one takes the slot of its input, a free one, or else the slots in
//   turn.
// - Reads are answered from the forecasts while they last; a write forgets
//   every forecast, since it may change what the devices show, but for
//   latches (ports that read back what was written to them), whose forecast
//   becomes the written value.
// - A receive FIFO the bench describes in advance (its characters and their
//   arrival times) is served here: the status port shows whether one waits,
//   the data port takes it, and the bench carries each such read out too.
//   A FIFO found holding more than it can, or read when empty, is given up:
//   the bench knows what such a read gives.
//
//   predict(input, t, v)    a read of `input` at `t` from its forecast
//   fromQueue(port, t, v)   a read of the receive FIFO's ports at `t`
//   take(op, input, reply)  what the answer to a request tells
//   written(port, v)        a write of `port`
//   forget(input)           drops the forecast of `input`
//   end(input, v, t)        until when reads of `input` go on giving `v`
#include <cstdint>

#include "link/channel.h"

namespace platform {

class ReadForecasts {
 public:
  bool predict(uint32_t input, int64_t clock, uint8_t& value) {
    for (Forecast& f : forecasts_) {
      if (f.input != input) continue;
      while (f.current < f.count && f.segments[f.current].until <= clock) ++f.current;
      if (f.current == f.count) {
        f.input = kNoInput;
        f.latch = false;
        return false;
      }
      value = f.segments[f.current].value;
      return true;
    }
    return false;
  }

  // A read of the FIFO's data port takes a character, which the bench
  // carries out as well.
  enum class QueueRead : uint8_t { None, Status, Character };
  QueueRead fromQueue(uint16_t port, int64_t clock, uint8_t& value) {
    if (!haveQueue_ || clock >= queue_.until || (port != queue_.statusPort && port != queue_.dataPort))
      return QueueRead::None;
    int arrived = 0;
    while (arrived < queue_.count && queue_.arrivals[arrived] <= clock) ++arrived;
    if (arrived - popped_ > queue_.depth) {
      haveQueue_ = false;  // it overflowed: the bench knows what was lost
      return QueueRead::None;
    }
    if (port == queue_.statusPort) {
      value = static_cast<uint8_t>(queue_.statusOthers | (arrived > popped_ ? queue_.readyMask : 0));
      return QueueRead::Status;
    }
    if (arrived <= popped_) {
      haveQueue_ = false;  // nothing waits: the bench answers what such a read gives
      return QueueRead::None;
    }
    value = queue_.bytes[popped_++];
    return QueueRead::Character;
  }

  // The forecasts and the FIFO an answer to `op` on `input` gives; returns
  // the value it answers.
  uint8_t take(benchlink::Op op, uint32_t input, const benchlink::Reply& reply);
  void written(uint16_t port, uint8_t value);
  void forget(uint32_t input);
  // Until when reads of `input` go on giving `value` as they did; `clock`
  // when nothing says so from then on.
  int64_t end(uint32_t input, uint8_t value, int64_t clock) const;

 private:
  static constexpr uint32_t kNoInput = 0xFFFFFFFF;
  static constexpr int kForecasts = 4;

  // A forecast of one input: a port, or benchlink::kKeyInput.
  struct Forecast {
    uint32_t input = kNoInput;
    uint16_t count = 0;
    uint16_t current = 0;
    bool latch = false;  // survives writes: a write of this port sets it
    benchlink::Segment segments[benchlink::kMaxSegments];
  };

  void keep(uint32_t input, const benchlink::Segment* segments, int count, bool latch);
  void forgetAll();

  Forecast forecasts_[kForecasts];
  int nextVictim_ = 0;
  benchlink::ReceiveQueue queue_;
  bool haveQueue_ = false;
  int popped_ = 0;  // characters of queue_ taken
};

}  // namespace platform
