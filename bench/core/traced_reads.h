#pragma once
// A program's traced reads as records for the port log: the history of its
// last reads in a row, kept here as the program ships it, and the reads it
// answered itself reported from it (ReadReports), a poll loop's rounds
// folded.
//
// Principles of operation:
// - Reads come as the program keeps them: in a row, each 1 us after the one
//   before, those the bench leaves to the trace marked logged. A shipment
//   may start a new history (the program forgot its own), and may say that
//   the history ends in rounds of L reads that repeat (the program looked
//   for a jump there).
// - A shipment's logged reads are reported as it comes, in order. Where the
//   held run's round is that many reads in a row, the reads that repeat the
//   round before them go on it all at once. A read that ends the held run
//   starts the run of the rounds the history is known to end in, or else of
//   a round of reads in a row that starts within the next few and repeats
//   twice whole; the reads before it are reported on their own.
// - Records go to the caller's queue in time order; held reads when they
//   may be held no longer, and when the caller flushes them.
#include <deque>

#include "core/read_reports.h"
#include "core/time.h"

namespace bench {

class TracedReads {
 public:
  using Queue = std::deque<benchlink::Record>;

  // The program forgot its history: the next read starts a new one.
  void forget() { historyLength_ = reportedTo_ = 0; }
  // A delay of `ms` ends the history, at `end`: it and the delay are a
  // segment, reported; the next read starts a new history.
  void endSegment(Time end, uint16_t ms, Queue& out);
  // `count` more segments like the last, the first from `t` on, which moves
  // past them; false when there was none.
  bool repeatSegments(Time& t, uint32_t count, Queue& out);
  void add(const benchlink::TracedRead& read) {
    history_[static_cast<unsigned>(historyLength_++) % kHistory] = read;
    unreported_ = unreported_ || read.logged;
  }
  // `count` reads that each repeat the one `period` before it; false when
  // the history does not have that one.
  bool repeat(unsigned period, uint32_t count) {
    if (period == 0 || static_cast<unsigned>(historyLength_) < period) return false;
    for (uint32_t i = 0; i < count; ++i) add(history_[(static_cast<unsigned>(historyLength_) - period) % kHistory]);
    return true;
  }
  // Reports the reads added since the last call, the last 1 us before `end`;
  // the history ends in rounds of `period` reads that repeat (0: not known).
  void catchUp(Time end, unsigned period, Queue& out);
  // The clock jumped from `at` over `rounds` rounds of the last `round` reads.
  void jump(Time at, int round, uint32_t rounds, Queue& out);
  // A read the bench answered or carried out itself, and logs.
  void seen(Time t, uint16_t port, uint8_t value) { reports_.seen(t, port, value); }
  // The held reads, now.
  void flush(Queue& out);
  // Time of the first read not yet reported, or kNever.
  Time heldFrom() const { return reports_.heldFrom(); }

 private:
  static constexpr int kHistory = benchlink::kLongestHistory;
  static constexpr int kLongestRound = ReadReports::kLongestRound;

  uint64_t word(unsigned i) const { return benchlink::word(history_[i % kHistory]); }
  Time segmentSpan() const { return segmentLength_ * benchlink::kPortAccessNs + segmentMs_ * kMillisecond; }
  bool startRoundBehind(Time& t, unsigned period, Queue& out);
  bool startRoundAhead(Time& t, Queue& out);
  void reportOnTheirOwn(Time& t, unsigned end, unsigned reads, Queue& out);
  void reportRead(Time t, uint16_t port, uint8_t value, Queue& out);

  bool holdSegments(Time t, uint32_t count, Queue& out);

  ReadReports reports_;
  // The last segment, when it was short enough to be repeated (-1: none).
  static constexpr int kLongestSegment = benchlink::kLongestSegment;
  benchlink::TracedRead segment_[kLongestSegment];
  int segmentLength_ = -1;
  uint16_t segmentMs_ = 0;
  benchlink::TracedRead history_[kHistory];
  int historyLength_ = 0;    // reads in a row
  int reportedTo_ = 0;       // those looked at
  bool unreported_ = false;  // a logged one is among the rest
};

}  // namespace bench
