#include <gtest/gtest.h>

#include <random>

#include "link/channel.h"

namespace {

using benchlink::kLongestHistory;
using benchlink::TracedRead;

// The first k, from + period <= k <= end, from which every read repeats the
// one `period` before it, found by trying each k from the front.
unsigned firstRepeating(const TracedRead* history, unsigned from, unsigned end, unsigned period) {
  auto at = [&](unsigned i) { return benchlink::word(history[i % kLongestHistory]); };
  for (unsigned k = from + period;; ++k) {
    bool repeats = true;
    for (unsigned i = k; i < end && repeats; ++i) repeats = at(i) == at(i - period);
    if (repeats) return k;
  }
}

// Histories that end in a repeating round after a few other reads, placed
// anywhere in the ring, so that compared blocks of reads fall both within
// it and across its end.
TEST(RepeatingFrom, FindsWhereTheRoundsBeginWhereverTheHistoryLies) {
  std::mt19937 random(7);
  for (int trial = 0; trial < 20000; ++trial) {
    const unsigned period = 1 + random() % benchlink::kLongestRound;
    const unsigned length = period + random() % (kLongestHistory - period + 1);
    const unsigned from = random() % 256, end = from + length;
    const unsigned repeating = random() % (length + 1);  // reads at the end that follow the round
    TracedRead history[kLongestHistory] = {};
    TracedRead round[benchlink::kLongestRound];
    for (unsigned i = 0; i < period; ++i)
      round[i] = benchlink::tracedRead(0x379, static_cast<uint8_t>(random() % 3), true);
    for (unsigned i = from; i < end; ++i) {
      const bool onRound = end - i <= repeating;
      history[i % kLongestHistory] = onRound
                                         ? round[(end - i) % period]
                                         : benchlink::tracedRead(0x64, static_cast<uint8_t>(random() % 4 == 0), true);
    }
    ASSERT_EQ(benchlink::repeatingFrom(history, from, end, period), firstRepeating(history, from, end, period))
        << "from " << from << " end " << end << " period " << period << " repeating " << repeating;
  }
}

// A jump mark keeps its round, its repeated reads and its rounds whole, up
// to the largest of each, and is no other word of the trace.
TEST(JumpMark, KeepsWhatItStandsForAndIsNoOtherWord) {
  const struct {
    unsigned round, repeated;
    uint32_t rounds;
  } cases[] = {{1, 0, 1}, {8, 64, 0xFFFFFFFF}, {2, 3, 0x01020304}, {5, 17, 0xFF0000}, {3, 1, 0xFFFF}};
  for (auto c : cases) {
    const TracedRead mark = benchlink::jumpMark(c.round, c.repeated, c.rounds);
    EXPECT_TRUE(benchlink::isJumpMark(mark));
    EXPECT_EQ(benchlink::jumpRound(mark), c.round);
    EXPECT_EQ(benchlink::jumpRepeated(mark), c.repeated);
    EXPECT_EQ(benchlink::jumpRounds(mark), c.rounds) << c.rounds;
    EXPECT_FALSE(mark.logged);
  }
  for (uint32_t input : {0u, 0x379u, 0xFFFFu, benchlink::kKeyInput, benchlink::kDelayMark, benchlink::kRepeatMark})
    EXPECT_FALSE(benchlink::isJumpMark({input, 0xFF, true, 0xFFFF})) << input;
}

}  // namespace
