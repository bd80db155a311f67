#pragma once
// The reads a program on the bench answered itself, as few records for the
// port log.
//
// Principles of operation:
// - Each read is reported on its own until one repeats the read L before it
//   (L up to kLongestRound), or until the caller, which may see reads ahead,
//   names the last L reported as a round (startRound). Reads that go on
//   repeating the last L, each `period` after its counterpart, are then held
//   back and reported as one Repeat record (the last L reads happened K more
//   times, and the first P of them once more).
// - Held reads are reported before any other record of the
//   program, and at the latest kLongestHold of virtual time after the first
//   of them (a poll loop with a delay(1) in it is held for ten rounds at a
//   time). The caller also reports them before it handles a record of
//   another program that comes after the first of them (heldFrom()).
// - The port log folds the reads again in its own way: where this side cuts
//   the rounds changes the records, not the log.
#include <cstdint>

#include "core/own_records.h"
#include "link/channel.h"

namespace bench {

class ReadReports {
 public:
  static constexpr int kLongestRound = benchlink::kLongestRound;
  static constexpr int64_t kLongestHold = 10'000'000;  // 10 ms of virtual time

  // A read at `t` that continues the round while the run may still grow:
  // true when it is held so. The common case, checked inline.
  bool holdQuickly(int64_t t, uint16_t port, uint8_t value) {
    if (t != quickTime_ || key(port, value) != roundKeys_[nextIndex_]) return false;
    holdNext();
    return true;
  }
  // How many reads from `t` on, 1 us apart, the held run may take at once,
  // when its round is that many reads 1 us apart and `t` is its next read
  // (0 otherwise). Such reads go on it if each repeats the read one round
  // before it; the caller, which keeps them, looks.
  uint64_t denseRoom(int64_t t) const {
    if (t != quickTime_ || held_ == 0 || period_ != reads_ * benchlink::kPortAccessNs) return 0;
    return static_cast<uint64_t>((holdUntil_ - t - 1) / benchlink::kPortAccessNs) + 1;  // t < holdUntil_
  }
  int roundReads() const { return reads_; }
  // The held run's next `count` reads, as denseRoom() allows.
  void holdDense(uint64_t count) {
    held_ += count;
    nextTime_ += static_cast<int64_t>(count) * benchlink::kPortAccessNs;
    nextIndex_ = static_cast<int>((static_cast<uint64_t>(nextIndex_) + count) % static_cast<uint64_t>(reads_));
    armQuick();
  }
  // Whether a read at `t` is the held round's next one.
  bool continues(int64_t t, uint16_t port, uint8_t value) const {
    return reads_ != 0 && t == nextTime_ && key(port, value) == roundKeys_[nextIndex_];
  }
  // The last `reads` reads reported, the first at `first` and each 1 us
  // after the one before, are a round: the reads from the next one on that
  // repeat it are held.
  void startRound(int64_t first, const uint16_t* ports, const uint8_t* values, int reads);
  // A read at `t`: true when it is held back in a run, false when it is to
  // be reported on its own (after flush() when holding() a run it ends).
  bool hold(int64_t t, uint16_t port, uint8_t value) {
    return holdQuickly(t, port, value) || holdAfresh(t, port, value);
  }
  bool holding() const { return held_ > 0; }
  // A read reported on its own, as its record.
  static benchlink::Record alone(int64_t t, uint16_t port, uint8_t value) { return {t, 0, port, kTracedRead, value}; }
  // A read the bench reports itself (one it answered or carried out).
  void seen(int64_t t, uint16_t port, uint8_t value);
  // The held run as a record; false when none is held. None is held afterwards.
  bool flush(benchlink::Record& out);
  // The clock jumped over `rounds` rounds of the last `reads` reads, each
  // `period` ns, the first skipped read at `first`: true when that
  // continues the held run.
  bool holdJump(int64_t first, int reads, int64_t period, uint64_t rounds);
  // Time of the first read not yet reported, or kNever.
  int64_t heldFrom() const { return heldFrom_; }
  bool holdsTooLong(int64_t now) const { return now >= holdUntil_; }

 private:
  struct Read {
    int64_t t;
    uint16_t port;
    uint8_t value;
  };
  static uint32_t key(uint16_t port, uint8_t value) { return port | uint32_t{value} << 16; }
  // Holds the round's next read: the run's first holds from its time on.
  void holdNext() {
    if (held_++ == 0) startHolding(nextTime_);
    nextTime_ += step_[nextIndex_];
    nextIndex_ = nextIndex_ + 1 == reads_ ? 0 : nextIndex_ + 1;
    armQuick();
  }
  // Whether the quick check may take the round's next read: while the run
  // stays short enough.
  void armQuick() { quickTime_ = nextTime_ < holdUntil_ ? nextTime_ : benchlink::kNever; }
  void startHolding(int64_t from);
  bool holdAfresh(int64_t t, uint16_t port, uint8_t value);
  void note(const Read& r);
  void setRound(const Read* round, int reads, int64_t period);

  Read reported_[kLongestRound + 1];  // reported on their own since the last flush
  int reportedCount_ = 0;
  int reads_ = 0;  // the round held reads repeat; 0: none
  int64_t period_ = 0;
  Read round_[kLongestRound] = {};
  uint32_t roundKeys_[kLongestRound] = {};  // key() of each of round_
  int64_t step_[kLongestRound] = {};        // from the read's counterpart to the next one's
  uint64_t held_ = 0;
  int64_t nextTime_ = 0;                   // of the read that continues the run
  int nextIndex_ = 0;                      // its counterpart in round_
  int64_t quickTime_ = benchlink::kNever;  // nextTime_ while holdQuickly() may take it
  int64_t heldFrom_ = benchlink::kNever;
  int64_t holdUntil_ = benchlink::kNever;
};

}  // namespace bench
