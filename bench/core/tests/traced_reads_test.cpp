// The traced reads against what they stand for: a program's reads, its
// delays, jumps and writes made up from a seed and given to TracedReads as
// the bench gives them; the records that come out, written back into reads,
// must be every read for the port log at its time, in order.
#include "core/traced_reads.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>
#include <vector>

namespace bench {
namespace {

using benchlink::kKeyInput;
using benchlink::Op;
using benchlink::Record;
using benchlink::TracedRead;

constexpr Time us = kMicrosecond;

struct Read {
  Time t;
  uint16_t port;
  uint8_t value;
  bool operator==(const Read& o) const { return std::tie(t, port, value) == std::tie(o.t, o.port, o.value); }
  friend std::ostream& operator<<(std::ostream& os, const Read& r) {
    return os << r.t / us << "us " << std::hex << r.port << "=" << int{r.value} << std::dec;
  }
};

// A program on the bench, both as the plain model (truth_: every read the
// port log must show, in order) and as TracedReads learns of it: the reads
// in a row it keeps, shipped now and then, marks of its delays, repeated
// segments and jumps, and the reads the bench answered and logs itself.
class Program {
 public:
  // A read the program answered itself (logged) or a key poll (never in the log).
  void read(uint16_t port, uint8_t value) { keep(benchlink::tracedRead(port, value, true)); }
  void keyPoll(uint8_t value) { keep(benchlink::tracedRead(kKeyInput, value, false)); }
  // A read or key poll the bench answered: the program tells it what it
  // kept before it asks, and the bench logs the read itself.
  void asked(uint32_t input, uint8_t value) {
    ship();
    if (input != kKeyInput) {
      flushHeld();
      seenAt_.push_back({out_.size(), {t_, static_cast<uint16_t>(input), value}});
      traced_.seen(t_, static_cast<uint16_t>(input), value);
      truth_.push_back({t_, static_cast<uint16_t>(input), value});
    }
    kept_.push_back(benchlink::tracedRead(input, value, false));
    t_ += us;
    segmentAsked_ = true;
  }
  // The next `count` reads repeat the one `period` before them, and the
  // program only counts them.
  void repeatsCounted(unsigned period, uint32_t count) {
    addUnshipped();
    for (uint32_t i = 0; i < count; ++i) note(kept_[kept_.size() - period]);
    shipped_ = kept_.size();
    ASSERT_TRUE(traced_.repeat(period, count));
    traced_.catchUp(t_, period, out_);
  }
  // The clock jumps over `rounds` rounds of the last `round` reads, which
  // repeat the round before them.
  void jump(unsigned round, uint32_t rounds) {
    ship(round);
    traced_.jump(t_, static_cast<int>(round), rounds, out_);
    const std::vector<TracedRead> last(kept_.end() - round, kept_.end());
    for (uint32_t r = 0; r < rounds; ++r)
      for (unsigned i = 0; i < round; ++i)
        if (last[i].input != kKeyInput)
          truth_.push_back({t_ + (r * round + i) * us, static_cast<uint16_t>(last[i].input), last[i].value});
    t_ += static_cast<Time>(rounds) * round * us;
    forget();
  }
  // A delay: the reads since the history began and the delay are a segment.
  void delay(uint16_t ms) {
    addUnshipped();
    traced_.endSegment(t_, ms, out_);
    segment_ = kept_;
    segmentMs_ = ms;
    repeatable_ = !segmentAsked_ && kept_.size() <= benchlink::kLongestSegment;
    t_ += ms * kMillisecond;
    kept_.clear();
    shipped_ = 0;
    segmentAsked_ = false;
  }
  // `count` more segments like the last one, right after it.
  void repeatSegment(uint32_t count) {
    if (!repeatable_ || !kept_.empty()) return;
    Time t = t_;
    ASSERT_TRUE(traced_.repeatSegments(t, count, out_));
    for (uint32_t k = 0; k < count; ++k) {
      for (size_t i = 0; i < segment_.size(); ++i)
        if (segment_[i].logged)
          truth_.push_back(
              {t_ + static_cast<Time>(i) * us, static_cast<uint16_t>(segment_[i].input), segment_[i].value});
      t_ += static_cast<Time>(segment_.size()) * us + segmentMs_ * kMillisecond;
    }
    ASSERT_EQ(t, t_);
  }
  void write() {
    ship();
    flushHeld();
    forget();
    t_ += us;
  }
  // What the program kept since it last told the bench, told now; the
  // history ends in rounds of `period` reads that repeat (0: not known).
  void ship(unsigned period = 0) {
    addUnshipped();
    traced_.catchUp(t_, period, out_);
  }
  void finish() {
    ship();
    traced_.flush(out_);
  }
  const std::vector<TracedRead>& kept() const { return kept_; }

  // The records read back: every read, each Repeat written out, with the
  // bench's own logged reads where they came.
  std::vector<Read> expanded() const {
    std::vector<Read> reads;
    size_t seen = 0;
    for (size_t index = 0; index < out_.size(); ++index) {
      const Record& r = out_[index];
      while (seen < seenAt_.size() && seenAt_[seen].first <= index) reads.push_back(seenAt_[seen++].second);
      if (r.op != kTracedRepeat) {
        reads.push_back({r.time, r.port, r.value});
        continue;
      }
      const std::vector<Read> round(reads.end() - repeatReads(r.value), reads.end());
      for (uint32_t k = 1; k <= r.arg; ++k)
        for (Read x : round) reads.push_back({x.t + k * r.port * us, x.port, x.value});
      for (int i = 0; i < repeatPartial(r.value); ++i)
        reads.push_back({round[static_cast<size_t>(i)].t + (r.arg + 1) * r.port * us,
                         round[static_cast<size_t>(i)].port, round[static_cast<size_t>(i)].value});
    }
    while (seen < seenAt_.size()) reads.push_back(seenAt_[seen++].second);
    return reads;
  }

  std::vector<Read> truth_;
  TracedReads::Queue out_;
  std::vector<std::pair<size_t, Read>> seenAt_;  // the bench's own reads, after that many records
  Time t_ = 0;

 private:
  void keep(const TracedRead& r) {
    note(r);
    // The program tells the bench of its reads before they outgrow the
    // history both sides keep.
    if (kept_.size() - shipped_ >= benchlink::kLongestHistory / 2) ship();
  }
  void note(const TracedRead& r) {
    if (r.logged) truth_.push_back({t_, static_cast<uint16_t>(r.input), r.value});
    kept_.push_back(r);
    t_ += us;
  }
  void addUnshipped() {
    for (size_t i = shipped_; i < kept_.size(); ++i) traced_.add(kept_[i]);
    shipped_ = kept_.size();
  }
  void flushHeld() {
    if (traced_.heldFrom() != kNever) traced_.flush(out_);
  }
  void forget() {
    kept_.clear();
    shipped_ = 0;
    segmentAsked_ = false;
    repeatable_ = false;
    traced_.forget();
  }

  TracedReads traced_;
  std::vector<TracedRead> kept_;  // the reads in a row since the program last forgot them
  size_t shipped_ = 0;
  bool segmentAsked_ = false;        // the bench answered a read since the last delay
  std::vector<TracedRead> segment_;  // the last segment's reads
  uint16_t segmentMs_ = 0;
  bool repeatable_ = false;
};

// A poll loop of a few inputs, some of them key polls, read round after
// round with now and then a value that changes, a read the bench answers
// (askedPercent of them) or the trace told; then a jump over rounds, a delay (and segments like it),
// a write, or more of the same history.
void playSeed(uint64_t seed, Program& p, int askedPercent) {
  std::mt19937_64 engine(seed);
  auto between = [&](int lo, int hi) { return lo + static_cast<int>(engine() % static_cast<uint64_t>(hi - lo + 1)); };
  auto chance = [&](int percent) { return between(1, 100) <= percent; };
  const uint16_t ports[] = {0x379, 0x3fd, 0x64};
  const uint8_t values[] = {0x00, 0x5f, 0x7f};
  for (int stretch = 0; stretch < 300; ++stretch) {
    const int round = between(1, 4);
    std::vector<std::pair<uint32_t, uint8_t>> pattern;
    for (int i = 0; i < round; ++i)
      pattern.push_back({chance(20) ? kKeyInput : ports[between(0, 2)], values[between(0, 2)]});
    const int times = between(1, 12);
    bool steady = true;
    for (int n = 0; n < times; ++n) {
      for (auto& [input, value] : pattern) {
        if (chance(3)) {
          value = values[between(0, 2)];
          steady = false;
        }
        if (chance(askedPercent)) {
          p.asked(input, value);
        } else if (input == kKeyInput) {
          p.keyPoll(value);
        } else {
          p.read(static_cast<uint16_t>(input), value);
        }
        if (chance(3)) p.ship();
      }
    }
    // Counted repeats and a jump need the last rounds to repeat.
    const size_t kept = p.kept().size();
    bool repeats = steady && times >= 4 && kept >= 4u * round;
    for (size_t i = kept - (repeats ? 3u * round : 0); repeats && i < kept; ++i)
      repeats = benchlink::word(p.kept()[i]) == benchlink::word(p.kept()[i - round]);
    if (repeats && chance(30))
      p.repeatsCounted(static_cast<unsigned>(round), static_cast<uint32_t>(between(1, 2 * round)));
    switch (between(1, 5)) {
      case 1:
        if (repeats) p.jump(static_cast<unsigned>(round), static_cast<uint32_t>(between(1, 5000)));
        break;
      case 2:
        p.delay(static_cast<uint16_t>(between(1, 3)));
        if (chance(40)) p.repeatSegment(static_cast<uint32_t>(between(1, 30)));
        break;
      case 3: p.write(); break;
      default: break;
    }
  }
  p.finish();
}

class TracedReadsOfSeed : public testing::TestWithParam<uint64_t> {};

TEST_P(TracedReadsOfSeed, GiveBackEveryReadForThePortLogAtItsTime) {
  Program p;
  playSeed(GetParam(), p, GetParam() % 2 == 0 ? 0 : 5);  // even seeds: the program answers every read itself
  const std::vector<Read> got = p.expanded();
  for (size_t i = 0; i < std::min(got.size(), p.truth_.size()); ++i)
    ASSERT_EQ(got[i], p.truth_[i]) << "read " << i << " of " << p.truth_.size();
  ASSERT_EQ(got.size(), p.truth_.size());
  for (size_t i = 1; i < p.out_.size(); ++i) EXPECT_LE(p.out_[i - 1].time, p.out_[i].time) << "record " << i;
}

INSTANTIATE_TEST_SUITE_P(Seeds, TracedReadsOfSeed, testing::Range(uint64_t{1}, uint64_t{201}));

}  // namespace
}  // namespace bench
