#pragma once
// The last reads of a program, and the trace of those it answered itself,
// which the bench makes the port log's records of.
//
// Principles of operation:
// - The history holds the last reads in a row, each 1 us after the one
//   before, those answered by the program marked (logged). The poll-loop
//   jump looks for rounds in it too.
// - The history goes to the bench's trace a few reads at a time: when it is
//   forgotten and when a jump is looked for, with a mark of each jump and
//   delay. A segment (the reads since a delay, and the delay) that repeats
//   the one before it whole is only counted, as the reads before a jump that
//   repeat its round are.
// - The bench is told of the trace, by a Reads record, before any other
//   record, and across jumps and delays a stretch of a poll loop at a time.
//   It is told no later a clock than the first read answered here that it
//   has not been told of (publishable()).
//
//   note(input, v, logged, t)  a read done, at clock `t` after it
//   length(), back(n)          the history, for the jump
//   publishable(t)             the clock the bench may be given
//   ship(t)                    the history so far into the trace, told
//   jumped(round, rounds, t)   a jump over rounds of the last reads
//   delay(ms, t), tellIfOverdue(t)  a delay, and the clock after it
//   forget(t)                  the history given up, shipped
#include <algorithm>
#include <cstdint>

#include "link/channel.h"
#include "link/channel_writer.h"

namespace platform {

class ReadTrace {
 public:
  // `enabled`: the bench writes a port log. `paced`: the run follows the
  // wall clock.
  ReadTrace(benchlink::ChannelWriter& writer, bool enabled, bool paced)
      : writer_(writer), enabled_(enabled), longestUntold_(paced ? kPacedUntold : kLongestUntold) {}

  bool enabled() const { return enabled_; }

  void note(uint32_t input, uint8_t value, bool logged, int64_t clock) {
    history_[historyLength_ % kHistory] = benchlink::tracedRead(input, value, logged);
    if (logged && untoldFrom_ == benchlink::kNever) untoldFrom_ = clock - benchlink::kPortAccessNs;
    ++historyLength_;
  }
  int length() const { return historyLength_; }
  // The read `n` before the last one.
  const benchlink::TracedRead& back(int n) const { return history_[(historyLength_ - 1 - n + kHistory) % kHistory]; }

  int64_t publishable(int64_t clock) const { return std::min(clock, untoldFrom_); }

  void ship(int64_t clock) {
    if (enabled_) shipHistory(clock);
  }
  // The history up to a jump over `rounds` rounds of its last `round` reads,
  // from `clock` on; it starts anew after it.
  void jumped(unsigned round, uint32_t rounds, int64_t clock);
  // The history up to a delay of `ms` from `clock` on; it starts anew
  // after it.
  void delay(uint16_t ms, int64_t clock);
  // Tells the bench what it has gone untold of too long by `clock`.
  void tellIfOverdue(int64_t clock) {
    if (untoldTooLong(clock)) ship(clock);
  }
  // Gives the history up, shipping it.
  void forget(int64_t clock);

 private:
  static constexpr int kHistory = benchlink::kLongestHistory;
  static constexpr int kLongestSegment = benchlink::kLongestSegment;
  // How long the bench may go untold of a logged read across jumps and
  // delays: in a run paced by the wall clock, what the world outside sees
  // follows it. Telling it more often costs more than the records: a bench
  // that takes records while the program runs hears its next question only
  // once it has handled them.
  static constexpr int64_t kLongestUntold = 10'000'000;
  static constexpr int64_t kPacedUntold = 1'000'000;
  // Nor does it go untold of more words than this, so that it takes them
  // while the program goes on rather than once the trace is full.
  static constexpr uint64_t kTellWords = benchlink::kTracedReads / 8;

  bool untoldTooLong(int64_t clock) const {
    return untoldFrom_ != benchlink::kNever && clock - untoldFrom_ >= longestUntold_;
  }
  void shipHistory(int64_t clock);
  // Starts the history anew, all of it in the trace already.
  void restart();
  void tell(int64_t clock);
  void makeRoom(uint64_t count, int64_t at, int64_t clock);
  void put(const benchlink::TracedRead& word, int64_t at, bool startsHistory);
  unsigned trace(int64_t clock, unsigned period, unsigned marks = 0);
  void traceRepeats(int64_t clock);
  void traceSegment(uint16_t ms, int64_t clock);
  void append(const benchlink::Record& record, int64_t clock) {
    writer_.append(record, [&] { return publishable(clock); });
  }

  benchlink::ChannelWriter& writer_;
  const bool enabled_;
  const int64_t longestUntold_;

  benchlink::TracedRead history_[kHistory];
  int historyLength_ = 0;   // reads in a row with nothing else between
  int shippedTo_ = 0;       // those put into the trace
  bool newHistory_ = true;  // the next put there do not follow those before
  // The words of the trace the bench has been told of.
  uint64_t told_ = 0;
  int64_t firstUntold_ = 0;                 // the time of the first word not told of
  bool untoldStartsHistory_ = false;        // and whether it starts a history
  int64_t untoldFrom_ = benchlink::kNever;  // the first logged read not told of
  // The last segment of the trace put there whole (its reads and the delay
  // after it; -1: none), and the segments since that repeated it.
  benchlink::TracedRead lastSegment_[kLongestSegment];
  int lastSegmentLength_ = -1;
  uint16_t lastSegmentMs_ = 0;
  uint16_t segmentRepeats_ = 0;
  int64_t repeatsFrom_ = 0;  // when the first of those started
};

}  // namespace platform
