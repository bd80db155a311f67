#include "trace/port_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <sstream>

namespace bench {
namespace {

struct Access {
  int program;
  Time t;
  bool write;
  uint16_t port;
  uint8_t value;
};

constexpr Time us = kMicrosecond;

// Appends `rounds` rounds of `round` (port, value) reads, `gap` apart, to
// the program's trace from `from` on; returns the time after the last one.
Time poll(std::vector<Access>& trace, int program, Time from, std::vector<std::pair<uint16_t, uint8_t>> round,
          int rounds, Time gap = us) {
  for (int r = 0; r < rounds; ++r)
    for (auto [port, value] : round) {
      trace.push_back({program, from, false, port, value});
      from += gap;
    }
  return from;
}

struct Report {
  Access access;
  int reads = 0;  // a report of skipped rounds when not 0
  Time period = 0;
  uint64_t rounds = 0;
  int partial = 0;
};

// One program's accesses as it may report them: each read on its own or,
// where the last L reads repeat, some of the following rounds at once, at
// places the seed picks (0: every read on its own).
std::vector<Report> reportsOf(const std::vector<Access>& accesses, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<Report> reports;
  std::vector<Access> reads;  // since the last write
  for (size_t i = 0; i < accesses.size();) {
    const Access& a = accesses[i];
    if (a.write) {
      reports.push_back({a});
      reads.clear();
      ++i;
      continue;
    }
    size_t len = random() % ReadFolder::kLongestRound + 1;
    size_t same = 0;
    Time period = 0;
    if (seed != 0 && reads.size() >= len) {
      period = a.t - reads[reads.size() - len].t;
      for (; i + same < accesses.size(); ++same) {
        const Access& to = accesses[i + same];
        const Access& from = same < len ? reads[reads.size() - len + same] : accesses[i + same - len];
        if (to.write || to.port != from.port || to.value != from.value || to.t - from.t != period) break;
      }
    }
    if (same > 0) {
      // Some whole rounds, and some reads of the next.
      size_t rounds = random() % (same / len + 1);
      size_t partial = std::min<size_t>(same - rounds * len, len - 1);
      partial = partial == 0 ? 0 : random() % (partial + 1);
      if (rounds + partial > 0) {
        reports.push_back({a, static_cast<int>(len), period, rounds, static_cast<int>(partial)});
        size_t taken = rounds * len + partial;
        reads.insert(reads.end(), accesses.begin() + i, accesses.begin() + i + taken);
        i += taken;
        continue;
      }
    }
    reports.push_back({a});
    reads.push_back(a);
    ++i;
  }
  return reports;
}

// The port log of `trace` as the bench writes it: every program's reports
// in time order, ties by program number.
std::string logOf(const std::vector<Access>& trace, unsigned seed) {
  std::map<int, std::vector<Access>> byProgram;
  for (const Access& a : trace) byProgram[a.program].push_back(a);
  std::vector<Report> all;
  for (auto& [program, accesses] : byProgram) {
    std::stable_sort(accesses.begin(), accesses.end(), [](const Access& a, const Access& b) { return a.t < b.t; });
    for (const Report& r : reportsOf(accesses, seed + program)) all.push_back(r);
  }
  std::stable_sort(all.begin(), all.end(), [](const Report& a, const Report& b) {
    return a.access.t != b.access.t ? a.access.t < b.access.t : a.access.program < b.access.program;
  });
  std::ostringstream text;
  PortLog log(text);
  for (const Report& r : all) {
    const Access& a = r.access;
    if (r.reads != 0) log.repeat(a.program, a.t, r.reads, r.period, r.rounds, r.partial);
    else if (a.write) log.write(a.program, a.t, a.port, a.value);
    else log.read(a.program, a.t, a.port, a.value);
  }
  log.finish();
  return text.str();
}

TEST(PortLog, FoldsALoopIntoItsFirstRoundAndOneRepeatsLine) {
  std::vector<Access> trace;
  Time t = poll(trace, 1, 0, {{0x64, 0x14}, {0x379, 0x1f}}, 5);
  trace.push_back({1, t, false, 0x379, 0x5f});
  EXPECT_EQ(logOf(trace, 0), "0 1 in 64 14\n"
                             "1 1 in 379 1f\n"
                             "2 1 repeats 4 2 2\n"
                             "10 1 in 379 5f\n");
}

TEST(PortLog, ShowsWhatRepeatsNoWholeRoundAsItIs) {
  std::vector<Access> trace;
  poll(trace, 1, 0, {{0x3fd, 0x60}, {0x3fd, 0x61}, {0x3fd, 0x60}}, 1);
  EXPECT_EQ(logOf(trace, 0), "0 1 in 3fd 60\n1 1 in 3fd 61\n2 1 in 3fd 60\n");
}

// A..B..A..B: the round of three that runs on is taken, not the pair of A.
TEST(PortLog, TakesTheRoundWhoseRunReachesFurthest) {
  std::vector<Access> trace;
  poll(trace, 1, 0, {{0x60, 1}, {0x60, 1}, {0x64, 2}}, 4);
  EXPECT_EQ(logOf(trace, 0), "0 1 in 60 1\n1 1 in 60 1\n2 1 in 64 2\n3 1 repeats 3 3 3\n");
}

// A read every 2 us (a kbhit between) and a poll with 1 ms pauses fold too;
// a write ends the run.
TEST(PortLog, FoldsRoundsThatTakeLongerThanTheirReads) {
  std::vector<Access> trace;
  Time t = poll(trace, 1, 0, {{0x3fd, 0x60}}, 4, 2 * us);
  trace.push_back({1, t, true, 0x3f8, 0x41});
  poll(trace, 1, t + us, {{0x3fd, 0x00}}, 3, 1001 * us);
  EXPECT_EQ(logOf(trace, 0),
            "0 1 in 3fd 60\n2 1 repeats 3 1 2\n8 1 out 3f8 41\n9 1 in 3fd 0\n1010 1 repeats 2 1 1001\n");
}

// Rounds reported past the run's time limit: the reads before it stay,
// down to the first read of a round the limit cuts.
TEST(PortLog, KeepsTheRepeatedReadsBeforeTheTimeLimit) {
  for (Time until : {999 * us, 1000 * us}) {
    std::ostringstream text;
    PortLog log(text, until);
    log.read(1, 0, 0x64, 0x14);
    log.read(1, us, 0x379, 0x1f);
    log.repeat(1, 2 * us, 2, 2 * us, 1000);
    log.finish();
    EXPECT_EQ(text.str(), until == 999 * us ? "0 1 in 64 14\n1 1 in 379 1f\n2 1 repeats 498 2 2\n998 1 in 64 14\n"
                                            : "0 1 in 64 14\n1 1 in 379 1f\n2 1 repeats 499 2 2\n");
  }
}

TEST(PortLog, CutsALongRunIntoALinePerTenthOfASecond) {
  std::vector<Access> trace;
  poll(trace, 1, 99'990 * us, {{0x379, 0x1f}}, 30);
  EXPECT_EQ(logOf(trace, 0), "99990 1 in 379 1f\n99991 1 repeats 9 1 1\n100000 1 repeats 20 1 1\n");
}

// The log folds and writes a short run where it finishes and a long one on
// threads of its own, which start with the first full batch: around and far
// past that size every line comes, once and in order.
TEST(PortLog, WritesEveryLineOfShortAndLongRuns) {
  for (int writes : {0, 1, 2047, 2048, 2049, 4097, 50'000}) {
    std::ostringstream text, expected;
    {
      PortLog log(text);
      for (int i = 0; i < writes; ++i) {
        log.write(1 + i % 2, i * us, 0x378, static_cast<uint8_t>(i));
        expected << i << ' ' << 1 + i % 2 << " out 378 " << std::hex << i % 256 << std::dec << '\n';
      }
      log.finish();
    }
    EXPECT_EQ(text.str(), expected.str()) << writes << " writes";
  }
}

TEST(PortLog, KeepsTimeOrderAcrossProgramsWhileALoopIsOpen) {
  std::vector<Access> trace;
  poll(trace, 1, 0, {{0x3fd, 0x60}}, 20);
  trace.push_back({2, 5 * us, true, 0x3f8, 0x41});
  trace.push_back({2, 19 * us, true, 0x3f8, 0x42});
  EXPECT_EQ(logOf(trace, 0), "0 1 in 3fd 60\n1 1 repeats 19 1 1\n5 2 out 3f8 41\n19 2 out 3f8 42\n");
}

// Two programs: a poll loop of two reads that changes value now and then, a
// loop with a kbhit between its reads, writes, and pauses.
std::vector<Access> chattyTrace() {
  std::vector<Access> trace;
  std::mt19937 random(7);
  Time t1 = 0, t2 = 3 * us;
  for (int i = 0; i < 60; ++i) {
    t1 = poll(trace, 1, t1, {{0x64, 0x14}, {0x379, static_cast<uint8_t>(i % 3 == 0 ? 0x5f : 0x1f)}},
              static_cast<int>(random() % 40) + 1);
    if (i % 7 == 0) {
      trace.push_back({1, t1, true, 0x378, static_cast<uint8_t>(i)});
      t1 += us + (i % 2) * kMillisecond;
    }
    t2 = poll(trace, 2, t2, {{0x3fd, static_cast<uint8_t>(0x60 | (i & 1))}}, static_cast<int>(random() % 50) + 1,
              2 * us);
    if (i % 5 == 0) {
      trace.push_back({2, t2, true, 0x3f8, static_cast<uint8_t>(i)});
      t2 += us;
    }
  }
  return trace;
}

TEST(PortLog, GivesTheSameTextHoweverTheRoundsArriveCut) {
  std::vector<Access> trace = chattyTrace();
  std::string explicitReads = logOf(trace, 0);
  EXPECT_NE(explicitReads.find("repeats"), std::string::npos);
  std::vector<Access> first;
  for (const Access& a : trace)
    if (a.program == 1) first.push_back(a);
  for (unsigned seed = 10; seed <= 200; seed += 10) {
    std::vector<Report> reports = reportsOf(first, seed + 1);
    ASSERT_GT(std::count_if(reports.begin(), reports.end(), [](const Report& r) { return r.reads != 0; }), 10);
    EXPECT_EQ(logOf(trace, seed), explicitReads) << "seed " << seed;
  }
}

}  // namespace
}  // namespace bench
