#include "core/read_reports.h"

#include <algorithm>
#include <cstdint>

namespace bench {

using benchlink::Op;

namespace {

// A Repeat record gives the round's period in whole microseconds; a round
// longer than the longest hold would never be held whole.
constexpr int64_t kMicrosecond = 1000;
constexpr int64_t kLongestPeriod = ReadReports::kLongestHold;

}  // namespace

void ReadReports::startHolding(int64_t from) {
  heldFrom_ = from;
  holdUntil_ = from + kLongestHold;
}

bool ReadReports::holdAfresh(int64_t t, uint16_t port, uint8_t value) {
  if (continues(t, port, value)) {
    holdNext();  // one that makes the run too long
    return true;
  }
  if (held_ > 0) return false;  // the caller flushes, then asks again
  reads_ = 0;
  quickTime_ = benchlink::kNever;  // nor may the quick check take a read of the round dropped
  note({t, port, value});
  return false;
}

// A read the bench logged itself comes after the last reads reported: a
// round that does not take it in is not theirs any more.
void ReadReports::seen(int64_t t, uint16_t port, uint8_t value) {
  reads_ = 0;
  quickTime_ = benchlink::kNever;
  note({t, port, value});
}

// A read reported on its own. Once it repeats the one L reads back, the
// reads after it are held as long as they repeat the last L.
void ReadReports::note(const Read& r) {
  if (reportedCount_ == kLongestRound + 1) {
    std::copy(reported_ + 1, reported_ + reportedCount_, reported_);
    --reportedCount_;
  }
  reported_[reportedCount_++] = r;
  int n = reportedCount_;
  for (int len = 1; len < n; ++len) {
    const Read& before = reported_[n - 1 - len];
    int64_t period = r.t - before.t;
    if (r.port != before.port || r.value != before.value || period % kMicrosecond != 0 || period > kLongestPeriod)
      continue;
    setRound(reported_ + n - len, len, period);
    return;
  }
}

void ReadReports::startRound(int64_t first, const uint16_t* ports, const uint8_t* values, int reads) {
  Read round[kLongestRound];
  for (int i = 0; i < reads; ++i) round[i] = {first + i * benchlink::kPortAccessNs, ports[i], values[i]};
  setRound(round, reads, reads * benchlink::kPortAccessNs);
}

void ReadReports::setRound(const Read* round, int reads, int64_t period) {
  reads_ = reads;
  period_ = period;
  std::copy(round, round + reads, round_);
  for (int i = 0; i < reads; ++i) {
    roundKeys_[i] = key(round_[i].port, round_[i].value);
    step_[i] = (i + 1 < reads ? round_[i + 1].t : round_[0].t + period) - round_[i].t;
  }
  held_ = 0;
  nextIndex_ = 0;
  nextTime_ = round_[0].t + period;
  armQuick();
}

bool ReadReports::holdJump(int64_t first, int reads, int64_t period, uint64_t rounds) {
  if (reads_ == 0 || first != nextTime_ || reads % reads_ != 0 || period != period_ * (reads / reads_) ||
      static_cast<uint64_t>(reads_) + held_ < static_cast<uint64_t>(reads) ||
      (held_ + rounds * static_cast<uint64_t>(reads)) / static_cast<uint64_t>(reads_) > UINT32_MAX)
    return false;
  if (held_ == 0) startHolding(nextTime_);
  held_ += rounds * static_cast<uint64_t>(reads);
  nextTime_ += static_cast<int64_t>(rounds) * period;
  armQuick();
  return true;
}

bool ReadReports::flush(benchlink::Record& out) {
  const bool held = held_ > 0;
  if (held)
    out = {round_[0].t + period_, static_cast<uint32_t>(held_ / reads_), static_cast<uint16_t>(period_ / kMicrosecond),
           kTracedRepeat, repeatShape(reads_, static_cast<int>(held_ % reads_))};
  reads_ = 0;
  held_ = 0;
  quickTime_ = benchlink::kNever;
  heldFrom_ = holdUntil_ = benchlink::kNever;
  reportedCount_ = 0;
  return held;
}

}  // namespace bench
