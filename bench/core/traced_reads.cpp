#include "core/traced_reads.h"

#include <algorithm>

namespace bench {

using benchlink::kKeyInput;
using benchlink::kPortAccessNs;
using benchlink::Op;
using benchlink::Record;

void TracedReads::catchUp(Time end, unsigned period, Queue& out) {
  if (!unreported_) {
    reportedTo_ = historyLength_;
    return;
  }
  Time t = end - int64_t{historyLength_ - reportedTo_} * kPortAccessNs;
  int repeating = historyLength_;  // from here on, the reads repeat the held round
  while (reportedTo_ < historyLength_) {
    int reads = reports_.roundReads();
    if (uint64_t room = reports_.denseRoom(t); room > 0 && reportedTo_ >= reads) {
      int most = static_cast<int>(std::min<uint64_t>(room, static_cast<uint64_t>(historyLength_ - reportedTo_)));
      int n = reportedTo_ >= repeating ? most : 0;
      const auto from = static_cast<unsigned>(reportedTo_);
      while (n < most && word(from + n) == word(from + n - reads)) ++n;
      if (n > 0) {
        reports_.holdDense(static_cast<uint64_t>(n));
        reportedTo_ += n;
        t += int64_t{n} * kPortAccessNs;
        continue;
      }
    }
    const benchlink::TracedRead a = history_[static_cast<unsigned>(reportedTo_) % kHistory];
    const auto port = static_cast<uint16_t>(a.input);
    if (a.logged && !reports_.holdQuickly(t, port, a.value)) {
      bool ends = reports_.holding() && !reports_.continues(t, port, a.value);
      if ((ends || !reports_.holding()) && period > 0) {
        bool started = startRoundBehind(t, period, out);
        period = 0;  // looked at once
        if (started) {
          repeating = reportedTo_;
          continue;
        }
      }
      repeating = historyLength_;  // another run from here on
      if (ends && startRoundAhead(t, out)) continue;
      reportRead(t, port, a.value, out);
    }
    ++reportedTo_;
    t += kPortAccessNs;
  }
  unreported_ = false;
}

// The reads from reportedTo_ on, the first at `t`, are not on the held run,
// and the history ends in reads that repeat every `period`, all of them
// logged here: the reads up to the second round of those are reported on
// their own and the run of that round is held from there on. reportedTo_
// and `t` then move to its first repeated read.
bool TracedReads::startRoundBehind(Time& t, unsigned period, Queue& out) {
  const auto from = static_cast<unsigned>(reportedTo_), end = static_cast<unsigned>(historyLength_);
  if (end - from < 2 * period) return false;
  const unsigned start = benchlink::repeatingFrom(history_, from, end, period) - period;  // of the reads that repeat
  if (end - start < 2 * period) return false;
  for (unsigned i = from; i < start + period; ++i)
    if (!history_[i % kHistory].logged) return false;
  reportOnTheirOwn(t, start + period, period, out);
  return true;
}

// Reports the reads from reportedTo_ on, the first at `t`, up to `end` on
// their own, after the held run, and holds the run of the last `reads` of them.
void TracedReads::reportOnTheirOwn(Time& t, unsigned end, unsigned reads, Queue& out) {
  flush(out);
  uint16_t ports[kLongestRound];
  uint8_t values[kLongestRound];
  for (auto i = static_cast<unsigned>(reportedTo_); i < end; ++i, t += kPortAccessNs) {
    const benchlink::TracedRead& a = history_[i % kHistory];
    out.push_back(ReadReports::alone(t, static_cast<uint16_t>(a.input), a.value));
    if (i + reads >= end) {
      ports[i + reads - end] = static_cast<uint16_t>(a.input);
      values[i + reads - end] = a.value;
    }
  }
  reports_.startRound(t - static_cast<int64_t>(reads) * kPortAccessNs, ports, values, static_cast<int>(reads));
  reportedTo_ = static_cast<int>(end);
}

// The read at reportedTo_, at `t`, ends the held run. Where a round of reads
// in a row starts within the next few and repeats twice whole, the reads
// before it are reported on their own and its run is held from there on;
// reportedTo_ and `t` then move to its first repeated read.
bool TracedReads::startRoundAhead(Time& t, Queue& out) {
  const auto from = static_cast<unsigned>(reportedTo_), end = static_cast<unsigned>(historyLength_);
  for (unsigned start = from + 1; start <= from + kLongestRound && start < end; ++start) {
    if (!history_[(start - 1) % kHistory].logged) return false;
    for (unsigned reads = 1; reads <= start - from && start + 2 * reads <= end; ++reads) {
      bool repeats = true;
      for (unsigned i = start; i < start + 2 * reads && repeats; ++i) repeats = word(i) == word(i - reads);
      if (!repeats) continue;
      reportOnTheirOwn(t, start, reads, out);
      return true;
    }
  }
  return false;
}

// What the quick check leaves: the first held read, one that makes the run
// too long, or one that is not held.
void TracedReads::reportRead(Time t, uint16_t port, uint8_t value, Queue& out) {
  if (reports_.hold(t, port, value)) {
    if (reports_.holdsTooLong(t)) flush(out);
    return;
  }
  if (reports_.holding()) {
    flush(out);
    reports_.hold(t, port, value);
  }
  out.push_back(ReadReports::alone(t, port, value));
}

// The port log learns of skipped rounds by the reads they hold: a round's
// key polls are not in it.
void TracedReads::jump(Time at, int round, uint32_t rounds, Queue& out) {
  int reads = 0;
  Time first = 0;  // the first read skipped
  for (int back = 0; back < round; ++back)
    if (history_[static_cast<unsigned>(historyLength_ - 1 - back + kHistory) % kHistory].input != kKeyInput) {
      ++reads;
      first = at + (round - 1 - back) * kPortAccessNs;
    }
  Time period = round * kPortAccessNs;
  if (reads > 0 && !reports_.holdJump(first, reads, period, rounds)) {
    flush(out);
    out.push_back({at, rounds, static_cast<uint16_t>(round), kTracedRepeat, repeatShape(reads, 0)});
  }
  if (reports_.holdsTooLong(at + static_cast<Time>(rounds) * period)) flush(out);
}

void TracedReads::endSegment(Time end, uint16_t ms, Queue& out) {
  catchUp(end, 0, out);
  segmentLength_ = historyLength_ <= kLongestSegment ? historyLength_ : -1;
  segmentMs_ = ms;
  std::copy(history_, history_ + std::max(segmentLength_, 0), segment_);
  forget();
}

bool TracedReads::repeatSegments(Time& t, uint32_t count, Queue& out) {
  if (segmentLength_ < 0) return false;
  const Time span = segmentSpan();
  for (uint32_t done = 0; done < count; ++done, t += span) {
    if (done > 0 && holdSegments(t, count - done, out)) {
      t += static_cast<Time>(count - done) * span;
      return true;
    }
    for (int i = 0; i < segmentLength_; ++i) add(segment_[i]);
    catchUp(t + segmentLength_ * kPortAccessNs, 0, out);
    forget();
  }
  return true;
}

// The held run takes the logged reads of `count` segments from `t` on at
// once, when they are its next rounds.
bool TracedReads::holdSegments(Time t, uint32_t count, Queue& out) {
  int reads = 0;
  Time first = kNever;
  for (int i = 0; i < segmentLength_; ++i) {
    if (segment_[i].input == kKeyInput) continue;
    if (!segment_[i].logged) return false;
    if (reads++ == 0) first = t + i * kPortAccessNs;
  }
  if (reads == 0) return true;
  if (!reports_.holdJump(first, reads, segmentSpan(), count)) return false;
  if (reports_.holdsTooLong(t + static_cast<Time>(count) * segmentSpan())) flush(out);
  return true;
}

void TracedReads::flush(Queue& out) {
  if (Record held; reports_.flush(held)) out.push_back(held);
}

}  // namespace bench
