#pragma once
// One program's port accesses as port log lines, with runs of identical
// rounds of reads folded into "repeats" lines.
//
// Principles of operation:
// - The folding is a function of the accesses alone: the same reads give the
//   same lines whether they came one by one or as rounds the program skipped
//   over ("the last L reads happened K more times"), cut anywhere.
// - A round is up to kLongestRound reads; a run repeats it unchanged, each
//   read `period` after its counterpart in the round before (at most
//   kLongestPeriod), with no write between. The log shows the first round,
//   then one "repeats" line per kLineSpan of virtual time the run lasts.
// - Which round a run repeats is chosen at its first read: the round length
//   whose run covers the most whole rounds' reads (the shortest of equals),
//   as far as the next 24 reads tell. A read that starts no run of at least
//   two rounds is shown as it is.
// - Lines come out in time order once nothing the program may still do can
//   change them; openFrom() tells how far that is.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/time.h"

namespace bench {

// A read's port and value make one word with no padding beside it, so that
// a read is stored whole and compared as one word: a load that needs parts
// of several stores still in flight waits until all of them are done.
struct PortRead {
  PortRead() = default;
  PortRead(Time time, uint16_t port, uint8_t value) : t(time), access(port | uint64_t{value} << 16) {}
  uint16_t port() const { return static_cast<uint16_t>(access); }
  uint8_t value() const { return static_cast<uint8_t>(access >> 16); }

  Time t = 0;
  uint64_t access = 0;
};

struct LogLine {
  enum class Kind : uint8_t { In, Out, Repeats };
  Kind kind;
  uint16_t program;  // numbered from 1
  Time t;            // for Repeats, the first repeated read
  uint16_t port = 0;
  uint8_t value = 0;
  uint8_t reads = 0;    // Repeats: reads per round
  uint64_t rounds = 0;  // Repeats: rounds after the one shown
  Time period = 0;      // Repeats: from one round to the next
};

class ReadFolder {
 public:
  static constexpr int kLongestRound = 8;
  static constexpr Time kLongestPeriod = 10 * kMillisecond;
  static constexpr Time kLineSpan = 100 * kMillisecond;

  explicit ReadFolder(uint16_t program) : program_(program) {}
  void read(PortRead r);
  void write(Time t, uint16_t port, uint8_t value);
  // The last `reads` reads happened `rounds` more times, each round `period`
  // after the one before, then the first `partial` of them once more; of
  // those, only the ones before `before`.
  void repeat(int reads, Time period, uint64_t rounds, int partial = 0, Time before = kNever);
  // Nothing of this program comes before `now` any more.
  void settle(Time now);
  void finish();

  // The earliest time a line not yet in `lines` may have (kNever: none).
  Time openFrom() const;

  std::vector<LogLine> lines;  // finished, in time order

 private:
  static constexpr uint32_t kAllLengths = ((2u << kLongestRound) - 1) & ~1u;
  // Per round length: the bits of its multiples.
  static constexpr auto kMultiples = [] {
    std::array<uint32_t, kLongestRound + 1> m{};
    for (int len = 1; len <= kLongestRound; ++len)
      for (int k = len; k <= kLongestRound; k += len) m[len] |= 1u << k;
    return m;
  }();

  struct Run {
    bool active = false;
    int reads = 0;
    Time period = 0;
    PortRead first[kLongestRound];  // the round shown
    Time roundStart = 0;            // the round being matched
    int matched = 0;                // its reads seen so far
    uint64_t runReads = 0;
    Time lineStart = 0;
    Time lineEnd = 0;  // of the line's span
    uint64_t lineRounds = 0;
  };

  bool continuesRun(PortRead r);
  void completeRounds(uint64_t rounds);
  void closeLine();
  void endRun();
  void closeRun();
  void startRun(int reads, size_t length);
  bool extends(size_t len, size_t index);
  // pending_'s reads in the run of round length `len`.
  size_t reach(size_t len) const { return running_ >> len & 1 ? pending_.size() : reach_[len]; }
  void end(size_t len, size_t reach) {
    running_ &= ~(1u << len);
    reach_[len] = reach;
  }
  size_t covers(size_t len) const;
  void grow(size_t index);
  void regrow(size_t len);
  LogLine shown(const PortRead& r) const;
  void showFirst();
  void rescan();
  void decide(bool final);
  void flush();
  void remember(PortRead r);
  bool runRepeats(int reads, Time period) const;

  const uint16_t program_;
  Run run_;
  std::vector<PortRead> pending_;  // reads not yet shown nor in a run
  // Per round length (bit `len`): whether its run reaches all of pending_,
  // and if not, the reads of pending_ in it.
  uint32_t running_ = kAllLengths;
  size_t reach_[kLongestRound + 1] = {};
  Time periodOf_[kLongestRound + 1] = {};  // per round length: its period in pending_
  PortRead recent_[kLongestRound];         // the last reads, a ring: read n at n % kLongestRound
  uint64_t readCount_ = 0;                 // reads since the last write
  Time lastRead_ = 0;
};

}  // namespace bench
