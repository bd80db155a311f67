#include "machine/bench/read_trace.h"

namespace platform {

using benchlink::kPortAccessNs;
using benchlink::Op;

// Puts the reads kept since the last time into the trace and tells the bench
// of everything there.
void ReadTrace::shipHistory(int64_t clock) {
  traceRepeats(clock);
  trace(clock, 0);
  if (writer_.traced() > told_) tell(clock);
}

// A Reads record for the words of the trace the bench has not been told of.
void ReadTrace::tell(int64_t clock) {
  append({firstUntold_, static_cast<uint32_t>(writer_.traced() - told_), 0, Op::Reads,
          untoldStartsHistory_ ? benchlink::kNewHistory : uint8_t{0}},
         clock);
  told_ = writer_.traced();
  untoldFrom_ = benchlink::kNever;
}

// Room in the trace for `count` more words; what the bench has not been
// told of is told before waiting for room, the wait stamped `at`.
void ReadTrace::makeRoom(uint64_t count, int64_t at, int64_t clock) {
  if (writer_.traceHasRoom(count)) return;
  if (writer_.traced() > told_) tell(clock);
  append({at, 0, 0, Op::Drain, 0}, clock);
  writer_.waitForBench(publishable(clock));
}

// Puts a word into the trace, the first the bench is not told of at `at`.
void ReadTrace::put(const benchlink::TracedRead& word, int64_t at, bool startsHistory) {
  if (writer_.traced() == told_) {
    firstUntold_ = at;
    untoldStartsHistory_ = startsHistory;
  }
  writer_.trace(word);
}

// Puts the history's reads not yet in the trace there, with room for `marks`
// more words; returns how many reads at the end were left out, as they repeat
// the one `period` before them.
unsigned ReadTrace::trace(int64_t clock, unsigned period, unsigned marks) {
  const auto from = static_cast<unsigned>(shippedTo_), end = static_cast<unsigned>(historyLength_);
  // The reads from `kept` on repeat the one `period` before them.
  const unsigned kept =
      period > 0 && end - from >= period ? benchlink::repeatingFrom(history_, from, end, period) : end;
  const int64_t first = clock - int64_t{end - from} * kPortAccessNs;
  makeRoom(kept - from + marks, first, clock);
  for (unsigned i = from; i < kept; ++i)
    put(history_[i % kHistory], first + int64_t{i - from} * kPortAccessNs, newHistory_ && i == from);
  if (kept > from) newHistory_ = false;
  shippedTo_ = historyLength_;
  return end - kept;
}

// The history's reads not yet in the trace and a mark of the jump. The bench
// is told of them with what follows, once that is due: a poll loop goes to
// it a stretch at a time.
void ReadTrace::jumped(unsigned round, uint32_t rounds, int64_t clock) {
  if (enabled_) {
    traceRepeats(clock);
    const unsigned repeated = trace(clock, round, 1);
    // The reads repeated come after the words put.
    put(benchlink::jumpMark(round, repeated, rounds), clock - int64_t{repeated} * kPortAccessNs, false);
    // The rounds skipped hold reads for the port log.
    if (untoldFrom_ == benchlink::kNever) untoldFrom_ = clock;
    if (untoldTooLong(clock) || writer_.traced() - told_ >= kTellWords) tell(clock);
  }
  restart();
}

// The segments that repeated the last one whole, as one mark.
void ReadTrace::traceRepeats(int64_t clock) {
  if (segmentRepeats_ == 0) return;
  makeRoom(1, repeatsFrom_, clock);
  put({benchlink::kRepeatMark, 0, false, segmentRepeats_}, repeatsFrom_, true);
  segmentRepeats_ = 0;
}

// A poll loop with a delay in it goes to the trace a few rounds at a time:
// the reads since the last delay are put there with a mark of this one, and
// the bench is told of them once the first it has not been told of lies
// longestUntold_ back (tellIfOverdue()). A segment that repeats the one
// before it whole (the same reads and the same delay, none of them in the
// trace yet) is only counted.
void ReadTrace::delay(uint16_t ms, int64_t clock) {
  if (enabled_) traceSegment(ms, clock);
  historyLength_ = shippedTo_ = 0;
  newHistory_ = true;
}

void ReadTrace::traceSegment(uint16_t ms, int64_t clock) {
  const int length = historyLength_;
  const bool whole = shippedTo_ == 0 && length <= kLongestSegment;
  if (whole && length == lastSegmentLength_ && ms == lastSegmentMs_ && segmentRepeats_ < UINT16_MAX &&
      std::equal(history_, history_ + length, lastSegment_,
                 [](const auto& a, const auto& b) { return benchlink::word(a) == benchlink::word(b); })) {
    if (segmentRepeats_++ == 0) repeatsFrom_ = clock - int64_t{length} * kPortAccessNs;
    return;
  }
  traceRepeats(clock);
  trace(clock, 0, 1);
  lastSegmentLength_ = -1;
  if (writer_.traced() == told_) return;  // nothing before the delay to tell apart from what follows it
  put({benchlink::kDelayMark, 0, false, ms}, clock, false);
  if (!whole) return;
  lastSegmentLength_ = length;
  lastSegmentMs_ = ms;
  std::copy(history_, history_ + length, lastSegment_);
}

void ReadTrace::forget(int64_t clock) {
  ship(clock);
  restart();
}

void ReadTrace::restart() {
  historyLength_ = shippedTo_ = 0;
  newHistory_ = true;
  lastSegmentLength_ = -1;  // what comes next does not follow a delay
}

}  // namespace platform
