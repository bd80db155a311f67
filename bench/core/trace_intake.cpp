#include "core/trace_intake.h"

namespace bench {

const char* TraceIntake::take(const benchlink::Record& r, TracedReads::Queue& out) {
  constexpr unsigned kLongestRound = benchlink::kLongestRound;
  if (r.value & benchlink::kNewHistory) reads.forget();
  const uint32_t traced = r.arg;
  Time t = r.time;  // after the last read taken
  for (uint32_t i = 0; i < traced; ++i) {
    const benchlink::TracedRead read = words_[wordsUsed_++];
    if (read.input == benchlink::kDelayMark) {
      reads.endSegment(t, read.ms, out);
      t += read.ms * kMillisecond;
    } else if (read.input == benchlink::kRepeatMark) {
      if (!reads.repeatSegments(t, read.ms, out)) return kRepeatsNothing;
    } else if (benchlink::isJumpMark(read)) {
      // The reads that repeat the round, then the rounds skipped; the reads
      // after them start a new history.
      const unsigned round = benchlink::jumpRound(read), repeatedReads = benchlink::jumpRepeated(read);
      const uint32_t rounds = benchlink::jumpRounds(read);
      if (round < 1 || round > kLongestRound) return "a jump over rounds it cannot have";
      if (repeatedReads > benchlink::kLongestHistory) return kMoreReadsThanKept;
      if (repeatedReads > 0 && !reads.repeat(round, repeatedReads)) return kRepeatsNothing;
      t += repeatedReads * benchlink::kPortAccessNs;
      reads.catchUp(t, round, out);
      reads.jump(t, static_cast<int>(round), rounds, out);
      t += static_cast<Time>(rounds) * round * benchlink::kPortAccessNs;
      reads.forget();
    } else {
      reads.add(read);
      t += benchlink::kPortAccessNs;
    }
  }
  // The words used are dropped once they are most of what is kept.
  if (wordsUsed_ == words_.size()) {
    words_.clear();
    wordsUsed_ = 0;
  } else if (wordsUsed_ > 4096 && 2 * wordsUsed_ > words_.size()) {
    words_.erase(words_.begin(), words_.begin() + static_cast<long>(wordsUsed_));
    wordsUsed_ = 0;
  }
  reads.catchUp(t, 0, out);
  return nullptr;
}

}  // namespace bench
