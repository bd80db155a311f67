#include "trace/read_folder.h"

#include <algorithm>

namespace bench {

namespace {

// Reads looked at at most before a run's round is chosen: beyond twice the
// longest round, only multiples of the shortest round still running can run
// on with it.
constexpr size_t kLookahead = 3 * ReadFolder::kLongestRound;

bool same(const PortRead& a, const PortRead& b) { return a.access == b.access; }

}  // namespace

LogLine ReadFolder::shown(const PortRead& r) const { return {LogLine::Kind::In, program_, r.t, r.port(), r.value()}; }

void ReadFolder::remember(PortRead r) {
  recent_[readCount_++ % kLongestRound] = r;
  lastRead_ = r.t;
}

void ReadFolder::read(PortRead r) {
  if ((run_.active || !pending_.empty()) && r.t - lastRead_ > kLongestPeriod) flush();
  remember(r);
  if (run_.active && continuesRun(r)) return;
  pending_.push_back(r);
  grow(pending_.size() - 1);
  // Until a round of every length has been compared, nothing is settled.
  if (pending_.size() > kLongestRound) decide(false);
}

void ReadFolder::write(Time t, uint16_t port, uint8_t value) {
  flush();
  readCount_ = 0;
  lines.push_back({LogLine::Kind::Out, program_, t, port, value});
}

bool ReadFolder::runRepeats(int reads, Time period) const {
  return run_.active && reads % run_.reads == 0 && period == run_.period * (reads / run_.reads) &&
         run_.runReads >= static_cast<uint64_t>(reads);
}

void ReadFolder::repeat(int reads, Time period, uint64_t rounds, int partial, Time before) {
  if (reads < 1 || reads > kLongestRound || static_cast<uint64_t>(reads) > readCount_ || partial < 0 ||
      partial >= reads || period <= 0)
    return;
  PortRead source[kLongestRound];
  for (int i = 0; i < reads; ++i) source[i] = recent_[(readCount_ - reads + i) % kLongestRound];
  auto copyOf = [&](int i, uint64_t copy) {
    PortRead r = source[i];
    r.t += static_cast<Time>(copy + 1) * period;
    return r;
  };
  // The whole rounds whose last read comes before `before`, then the reads
  // of the next one that do.
  Time firstEnd = source[reads - 1].t + period;
  uint64_t whole = before <= firstEnd ? 0 : static_cast<uint64_t>((before - firstEnd - 1) / period) + 1;
  if (whole < rounds) {
    rounds = whole;
    partial = reads;
  }
  while (partial > 0 && copyOf(partial - 1, rounds).t >= before) --partial;
  // Read the copies one by one until the folding has recognised them as
  // rounds of a run; the rest then extend the run at once.
  uint64_t copy = 0;
  for (; copy < rounds && !runRepeats(reads, period); ++copy)
    for (int i = 0; i < reads; ++i) read(copyOf(i, copy));
  if (copy < rounds) {
    uint64_t added = (rounds - copy) * static_cast<uint64_t>(reads);
    uint64_t q = added - std::min<uint64_t>(added, kLongestRound);
    int i = static_cast<int>(q % reads);
    for (uint64_t round = copy + q / reads; q < added; ++q) {
      remember(copyOf(i, round));
      if (++i == reads) i = 0, ++round;
    }
    run_.runReads += added;
    completeRounds((rounds - copy) * static_cast<uint64_t>(reads / run_.reads));
  }
  for (int i = 0; i < partial; ++i) read(copyOf(i, rounds));
}

void ReadFolder::settle(Time now) {
  if ((run_.active || !pending_.empty()) && now - lastRead_ > kLongestPeriod) flush();
}

void ReadFolder::finish() { flush(); }

Time ReadFolder::openFrom() const {
  if (run_.active) return run_.lineRounds > 0 ? run_.lineStart : run_.roundStart;
  return pending_.empty() ? kNever : pending_.front().t;
}

bool ReadFolder::continuesRun(PortRead r) {
  const PortRead& expected = run_.first[run_.matched];
  if (!same(r, expected) || r.t != run_.roundStart + (expected.t - run_.first[0].t)) {
    endRun();
    return false;
  }
  ++run_.runReads;
  if (++run_.matched == run_.reads) {
    run_.matched = 0;
    completeRounds(1);
  }
  return true;
}

// Whole rounds from roundStart on, counted into one line per kLineSpan.
void ReadFolder::completeRounds(uint64_t rounds) {
  while (rounds > 0) {
    if (run_.lineRounds == 0) {
      run_.lineStart = run_.roundStart;
      run_.lineEnd = (run_.lineStart / kLineSpan + 1) * kLineSpan;
    }
    // A round starts before the line's end, so at least one fits.
    uint64_t taken = 1;
    if (rounds > 1) {
      uint64_t fit = static_cast<uint64_t>((run_.lineEnd - run_.roundStart + run_.period - 1) / run_.period);
      taken = std::min(fit, rounds);
    }
    run_.lineRounds += taken;
    run_.roundStart += static_cast<Time>(taken) * run_.period;
    rounds -= taken;
    if (run_.roundStart >= run_.lineEnd) closeLine();
  }
}

void ReadFolder::closeLine() {
  if (run_.lineRounds == 0) return;
  lines.push_back({LogLine::Kind::Repeats, program_, run_.lineStart, 0, 0, static_cast<uint8_t>(run_.reads),
                   run_.lineRounds, run_.period});
  run_.lineRounds = 0;
}

// The run is over: the reads of its unfinished round are looked at afresh.
void ReadFolder::endRun() {
  closeRun();
  rescan();
}

// endRun() but for the rescan, which the caller does.
void ReadFolder::closeRun() {
  closeLine();
  run_.active = false;
  for (int i = 0; i < run_.matched; ++i) {
    PortRead r = run_.first[i];
    r.t = run_.roundStart + (r.t - run_.first[0].t);
    pending_.push_back(r);
  }
}

// Shows pending_'s first round of `reads` and runs its first `length` reads.
void ReadFolder::startRun(int reads, size_t length) {
  run_.active = true;
  run_.reads = reads;
  run_.period = periodOf_[reads];
  run_.lineRounds = 0;
  for (int i = 0; i < reads; ++i) {
    run_.first[i] = pending_[i];
    lines.push_back(shown(pending_[i]));
  }
  run_.roundStart = pending_[0].t + run_.period;
  // The reads up to `length` are on the run, as its reach tells: its rounds at once.
  const size_t more = length - static_cast<size_t>(reads);
  run_.runReads = length;
  run_.matched = static_cast<int>(more % static_cast<size_t>(reads));
  completeRounds(more / static_cast<size_t>(reads));
  if (length == pending_.size()) {
    pending_.clear();
    return;
  }
  // The run ends at the first read it does not reach: the reads of its
  // unfinished round stay, to be looked at afresh with the rest.
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(length - static_cast<size_t>(run_.matched)));
  closeLine();
  run_.active = false;
  rescan();
}

// Whether pending_[index] continues the run of round length `len` from
// pending_'s first read, the reads before it doing so.
[[gnu::always_inline]] inline bool ReadFolder::extends(size_t len, size_t index) {
  if (index < len) return true;
  const PortRead& r = pending_[index];
  if (index == len) {
    periodOf_[len] = r.t - pending_[0].t;
    return same(r, pending_[0]) && periodOf_[len] <= kLongestPeriod;
  }
  return same(r, pending_[index - len]) && r.t - pending_[index - len].t == periodOf_[len];
}

// Extends every round length's run to pending_[index] where it holds. A
// round longer than index reads has nothing to compare yet.
void ReadFolder::grow(size_t index) {
  for (uint32_t check = running_ & ((2u << std::min<size_t>(index, kLongestRound)) - 1); check != 0;
       check &= check - 1) {
    size_t len = static_cast<size_t>(__builtin_ctz(check));
    if (!extends(len, index)) end(len, index);
  }
}

// The run of round length `len` from pending_'s first read, looked at afresh.
void ReadFolder::regrow(size_t len) {
  size_t reach = std::min(len, pending_.size());  // a round has nothing to compare before its first repeat
  while (reach < pending_.size() && extends(len, reach)) ++reach;
  if (reach == pending_.size()) running_ |= 1u << len;
  else end(len, reach);
}

void ReadFolder::rescan() {
  for (size_t len = 1; len <= kLongestRound; ++len) regrow(len);
}

// Shows pending_'s first read. A run that went past its first repeat is
// the same run from the next read, one read shorter and of the same period;
// the others are looked at afresh.
void ReadFolder::showFirst() {
  lines.push_back(shown(pending_.front()));
  size_t n = pending_.size();
  pending_.erase(pending_.begin());
  for (size_t len = 1; len <= kLongestRound; ++len) {
    bool running = running_ >> len & 1;
    if ((running ? n : reach_[len]) < len + 2) regrow(len);
    else if (!running) --reach_[len];
  }
}

// The reads of pending_ that the run of round length `len` covers in whole
// rounds, when at least two.
size_t ReadFolder::covers(size_t len) const {
  size_t whole = reach(len) / len * len;
  return whole >= 2 * len ? whole : 0;
}

// Starts the run that pending_'s first read begins, or shows that read, as
// soon as further reads cannot change the choice (all of them when final).
// The shortest round still running reaches at least as far as the running
// multiples of it that have had a round to compare; any other running
// length must first be seen to end.
void ReadFolder::decide(bool final) {
  while (!pending_.empty()) {
    size_t n = pending_.size();
    int chosen = 0;
    if (!final && running_ != 0) {
      int shortest = __builtin_ctz(running_);
      // The other running lengths are multiples of the shortest that have had a round to compare.
      bool multiplesOnly = (running_ & ~kMultiples[shortest]) == 0 && (n > kLongestRound || running_ >> n == 0);
      size_t covered = 0;  // by the longest run that has ended
#pragma GCC unroll 8
      for (size_t len = 1; len <= kLongestRound; ++len)
        if (!(running_ >> len & 1)) covered = std::max(covered, covers(len));
      bool settled =
          multiplesOnly && n / shortest * shortest >= std::max<size_t>(covered, 2 * static_cast<size_t>(shortest));
      if (!settled && n < kLookahead) return;
      chosen = shortest;
    } else {
      size_t covered = 0;
#pragma GCC unroll 8
      for (size_t len = 1; len <= kLongestRound; ++len) {
        size_t whole = covers(len);
        if (whole > covered) {
          chosen = static_cast<int>(len);
          covered = whole;
        }
      }
    }
    if (chosen != 0) {
      startRun(chosen, reach(chosen));
      if (run_.active) return;
      continue;
    }
    showFirst();
  }
}

void ReadFolder::flush() {
  while (run_.active || !pending_.empty()) {
    if (run_.active) endRun();
    decide(true);
  }
}

}  // namespace bench
