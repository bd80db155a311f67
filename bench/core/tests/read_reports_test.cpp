#include "core/read_reports.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace bench {
namespace {

using benchlink::Op;
using benchlink::Record;

constexpr int64_t us = 1000;

struct Read {
  int64_t t;
  uint16_t port;
  uint8_t value;
  bool operator==(const Read& o) const { return std::tie(t, port, value) == std::tie(o.t, o.port, o.value); }
};

// A program's reads as the bench learns them: reported, held and flushed
// before any other record, asked (the bench logs those itself), and jumps of
// the clock over whole rounds of the last reads.
class Program {
 public:
  void read(int64_t t, uint16_t port, uint8_t value) {
    if (reports_.hold(t, port, value)) {
      truth_.push_back({t, port, value});
      return;
    }
    if (reports_.holding()) {
      flush();
      reports_.hold(t, port, value);
    }
    alone(t, port, value);
  }
  // A read reported on its own (so a caller that sees reads ahead reports them).
  void alone(int64_t t, uint16_t port, uint8_t value) {
    truth_.push_back({t, port, value});
    records_.push_back(ReadReports::alone(t, port, value));
  }
  // `count` reads 1 us apart from `t` on that repeat the held round, taken at once.
  void heldAtOnce(int64_t t, uint64_t count) {
    ASSERT_GE(reports_.denseRoom(t), count);
    int reads = reports_.roundReads();
    for (uint64_t i = 0; i < count; ++i) {
      const Read& before = truth_[truth_.size() - static_cast<size_t>(reads)];
      truth_.push_back({t + static_cast<int64_t>(i) * us, before.port, before.value});
    }
    reports_.holdDense(count);
  }
  void ask(int64_t t, uint16_t port, uint8_t value) {
    flush();
    truth_.push_back({t, port, value});
    records_.push_back({t, 0, port, Op::In, value});
    reports_.seen(t, port, value);
  }
  // The last `reads` reads, each round `period` long, `rounds` more times.
  void jump(int reads, int64_t period, uint32_t rounds) {
    std::vector<Read> round(truth_.end() - reads, truth_.end());
    for (uint32_t r = 1; r <= rounds; ++r)
      for (Read x : round) truth_.push_back({x.t + r * period, x.port, x.value});
    int64_t first = round[0].t + period;
    if (reports_.holdJump(first, reads, period, rounds)) return;
    flush();
    records_.push_back({first, rounds, static_cast<uint16_t>(period / us), kTracedRepeat, repeatShape(reads, 0)});
  }
  void flush() {
    if (Record held; reports_.flush(held)) records_.push_back(held);
  }

  // The records read back: every read, each Repeat written out.
  std::vector<Read> expanded() const {
    std::vector<Read> reads;
    for (const Record& r : records_) {
      if (r.op != kTracedRepeat) {
        reads.push_back({r.time, r.port, r.value});
        continue;
      }
      std::vector<Read> round(reads.end() - repeatReads(r.value), reads.end());
      for (uint32_t k = 1; k <= r.arg; ++k)
        for (Read x : round) reads.push_back({x.t + k * r.port * us, x.port, x.value});
      for (int i = 0; i < repeatPartial(r.value); ++i)
        reads.push_back({round[i].t + (r.arg + 1) * r.port * us, round[i].port, round[i].value});
    }
    return reads;
  }

  std::vector<Read> truth_;
  std::vector<Record> records_;
  ReadReports reports_;
};

// Two reads a round, the second changing now and then; a jump every 40 reads.
TEST(ReadReports, RecordsGiveBackEveryReadAtItsTime) {
  Program p;
  int64_t t = 0;
  for (int i = 0; i < 2000; ++i) {
    p.read(t, 0x64, 0x14);
    p.read(t + us, 0x379, i % 37 < 20 ? 0x1f : 0x5f);
    t += 2 * us;
    if (i % 20 == 19) {
      p.jump(2, 2 * us, 5);
      t += 10 * us;
    }
    if (i % 97 == 0) {
      p.ask(t, 0x379, 0x7f);
      t += us;
    }
  }
  p.flush();
  EXPECT_EQ(p.expanded(), p.truth_);
  EXPECT_LT(p.records_.size(), p.truth_.size() / 8);
}

// A read every 2 us (a kbhit between), then 1 ms apart, then a jump over
// rounds of a different length than the held one.
TEST(ReadReports, HeldRoundsKeepTheirPeriodAndOtherJumpsAreReported) {
  Program p;
  for (int i = 0; i < 30; ++i) p.read(i * 2 * us, 0x3fd, 0x60);
  for (int i = 0; i < 10; ++i) p.read(100 * us + i * 1001 * us, 0x3fd, 0x00);
  p.jump(1, 3 * us, 4);
  p.read(20'000 * us, 0x3fd, 0x20);
  p.read(20'001 * us, 0x3fd, 0x20);
  p.jump(2, 2 * us, 3);
  p.flush();
  EXPECT_EQ(p.expanded(), p.truth_);
}

// Reads reported on their own, then named as a round: the reads that repeat
// it are held one at a time or many at once, and one it does not have ends
// the run.
TEST(ReadReports, ARoundNamedAheadHoldsTheReadsThatRepeatIt) {
  Program p;
  p.alone(0, 0x379, 0x7f);
  p.alone(us, 0x379, 0x7f);
  p.alone(2 * us, 0x64, 0x14);
  const uint16_t ports[] = {0x379, 0x64};
  const uint8_t values[] = {0x7f, 0x14};
  p.reports_.startRound(us, ports, values, 2);
  EXPECT_EQ(p.reports_.denseRoom(3 * us), 0u);  // nothing held yet
  p.read(3 * us, 0x379, 0x7f);
  EXPECT_TRUE(p.reports_.holding());
  p.heldAtOnce(4 * us, 25);
  p.read(29 * us, 0x64, 0x14);
  p.read(30 * us, 0x379, 0x3f);
  p.read(31 * us, 0x64, 0x14);
  p.flush();
  EXPECT_EQ(p.expanded(), p.truth_);
  EXPECT_LE(p.records_.size(), 7u);  // of 32 reads: those on their own, and the held run as one
}

// The clock the bench is told stays at the first read not yet reported,
// and that is reported within the longest hold.
TEST(ReadReports, HoldsNoLongerThanItMay) {
  Program p;
  p.read(0, 0x3fd, 0x60);
  EXPECT_EQ(p.reports_.heldFrom(), benchlink::kNever);  // reported on its own at once
  p.read(us, 0x3fd, 0x60);
  EXPECT_EQ(p.reports_.heldFrom(), benchlink::kNever);
  p.read(2 * us, 0x3fd, 0x60);
  EXPECT_EQ(p.reports_.heldFrom(), 2 * us);
  EXPECT_FALSE(p.reports_.holdsTooLong(2 * us + ReadReports::kLongestHold - 1));
  EXPECT_TRUE(p.reports_.holdsTooLong(2 * us + ReadReports::kLongestHold));
  p.flush();
  EXPECT_EQ(p.reports_.heldFrom(), benchlink::kNever);
  EXPECT_EQ(p.expanded(), p.truth_);
  ASSERT_EQ(p.records_.size(), 3u);  // the first two reads, then the third as their round once more
  EXPECT_EQ(p.records_[2].op, kTracedRepeat);
}

}  // namespace
}  // namespace bench
