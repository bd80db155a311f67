// The raw ports' sleep between a program's idle line status reads, on a
// simulated clock: a 16550 receiving back to back at 115200 never holds more
// than its receive trigger level when the program next reads it, with every
// sleep late by the measured wake-up tail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "machine/line_status_pacing.h"

namespace {

using platform::LineStatusPacing;

constexpr int64_t kAccess = 1'000;  // ns: a port access, and a kbhit
constexpr int kFifo = 16;
constexpr int kStreamBytes = 2'000;

// A receiver whose bytes complete every kFastestByte from `first` on.
struct Receiver {
  int64_t first;
  int taken = 0;
  int completed(int64_t now) const {
    return now < first ? 0 : std::min<int64_t>(kStreamBytes, (now - first) / LineStatusPacing::kFastestByte + 1);
  }
  int held(int64_t now) const { return completed(now) - taken; }
};

struct Reception {
  int mostHeld = 0;  // the fullest FIFO a line status read found
  int received = 0;
};

// comchat's loop on raw ports: kbhit, then the line status; with data ready,
// the receive buffer and the line status again until it shows none. Before
// each read the pacing says, the machine sleeps `sleep`, waking `late` after.
Reception runComchat(int64_t firstByte, int64_t sleep, int64_t late) {
  Receiver uart{firstByte};
  LineStatusPacing pacing;
  Reception run;
  int64_t now = 0;
  auto read = [&](int offset) {
    if (pacing.idleRead(offset)) now += sleep + late;
    uint8_t value = 0;
    if (offset == LineStatusPacing::kLineStatus) {
      int held = uart.held(now);
      run.mostHeld = std::max(run.mostHeld, held);
      value = static_cast<uint8_t>(LineStatusPacing::kIdleLineStatus | (held > 0 ? 0x01 : 0));
    } else if (uart.held(now) > 0) {
      ++uart.taken;
      ++run.received;
    }
    pacing.accessed(offset, value);
    now += kAccess;
    return value;
  };
  while (uart.taken < kStreamBytes && run.mostHeld <= kFifo) {
    now += kAccess;  // kbhit: no key
    while (read(LineStatusPacing::kLineStatus) & 0x01) read(0);
  }
  return run;
}

TEST(LineStatusPacing, AFifoFillingAt115200NeverPassesItsTriggerBetweenReads) {
  const int64_t late = LineStatusPacing::kWakeTail;
  // The stream starts at every phase of the program's sleeps, a microsecond apart.
  for (int64_t start = 10'000'000; start < 10'000'000 + LineStatusPacing::kRawSleep + late; start += 1'000) {
    Reception run = runComchat(start, LineStatusPacing::kRawSleep, late);
    ASSERT_LE(run.mostHeld, LineStatusPacing::kReceiveTrigger) << "stream from " << start << " ns";
    ASSERT_EQ(run.received, kStreamBytes) << "stream from " << start << " ns";
  }
}

TEST(LineStatusPacing, ASleepOfFifteenByteTimesWouldPassTheTrigger) {
  // The same loop, sleeping longer than the bound allows: the simulation sees it.
  int mostHeld = 0;
  for (int64_t start = 10'000'000; start < 12'000'000; start += 10'000)
    mostHeld = std::max(mostHeld, runComchat(start, 15 * LineStatusPacing::kFastestByte, 0).mostHeld);
  EXPECT_GT(mostHeld, LineStatusPacing::kReceiveTrigger);
}

struct Access {
  int offset;
  bool write;
  uint8_t value;
};

TEST(LineStatusPacing, OnlyTheThirdIdleLineStatusReadInARowMayWait) {
  struct Case {
    const char* what;
    std::vector<Access> before;
    int next;
    bool idle;
  };
  const Access idle{5, false, 0x60};
  const Case cases[] = {
      {"the first read", {}, 5, false},
      {"after one idle line status", {idle}, 5, false},
      {"after two", {idle, idle}, 5, true},
      {"after a byte received", {idle, idle, {5, false, 0x61}}, 5, false},
      {"after a byte still going out", {idle, {5, false, 0x00}}, 5, false},
      {"after a write", {idle, idle, {0, true, 0x00}}, 5, false},
      {"after the receive buffer", {idle, idle, {0, false, 0x41}}, 5, false},
      {"another register", {idle, idle}, 4, false},
  };
  for (const Case& c : cases) {
    LineStatusPacing pacing;
    for (const Access& a : c.before) a.write ? pacing.wrote(a.offset) : pacing.accessed(a.offset, a.value);
    EXPECT_EQ(pacing.idleRead(c.next), c.idle) << c.what;
  }
}

}  // namespace
