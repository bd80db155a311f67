/*
 * Checks the sender's line levels, its next change and its progress against tables worked out by
 * hand and against a second, slower calculation. The hand-built waveforms have at most three runs,
 * and expectLevels asks for level and next change together at the listed times. Parsed scripts are
 * compared with levelsByScan, which replays a list of line changes instead of searching runs.
 * Progress is asked at frame ends and just before some of them.
 */
#include "devices/frame_sender/frame_sender.h"

#include <gtest/gtest.h>

#include "scripts/frame_script.h"
#include "scripts/tests/played_waveform.h"

namespace bench {
namespace {

// Both lines high, written as a number so that a changed bit constant in the sender makes the
// tests fail.
constexpr uint8_t kIdle = 0x60;

struct Case {
  Time t;
  uint8_t bits;
  Time next;
};

void expectLevels(const FrameSender& sender, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(sender.statusBits(c.t), c.bits);
    EXPECT_EQ(sender.nextChange(c.t), c.next);
  }
}

TEST(FrameSender, DrivesClockOnBit6AndDataOnBit5AroundEdges) {
  // One cycle of bit 0 from 10: clock low for 10, high for 10.
  FrameSender sender(FrameWaveform{{{10, 10, 10, 0}}, {false}, 30, {}, {}});
  // At -5 no run has begun, so the answer is idle and the first run's start. The end at 30 counts
  // as a change because the data line goes back high, 0x40 to 0x60.
  expectLevels(sender, {{-5, kIdle, 10},
                        {9, kIdle, 10},
                        {10, 0x00, 20},
                        {19, 0x00, 20},
                        {20, 0x40, 30},
                        {29, 0x40, 30},
                        {30, kIdle, kNever},
                        {1'000'000, kIdle, kNever}});
  EXPECT_EQ(sender.end(), 30);
}

TEST(FrameSender, WithoutCyclesStaysIdle) {
  FrameSender sender{FrameWaveform{}};
  EXPECT_EQ(sender.statusBits(0), kIdle);
  EXPECT_EQ(sender.nextChange(-1), kNever);
  EXPECT_EQ(sender.end(), 0);
}

TEST(FrameSender, NextChangeSkipsRunEndsThatChangeNothing) {
  // A 1 that ends in idle (nothing changes at 20), a 0 whose run the next
  // one meets at 50 (the clock falls there), and a last 1.
  FrameSender sender(FrameWaveform{{{0, 10, 10, 0}, {40, 5, 5, 1}, {50, 10, 10, 2}}, {true, false, true}, 70, {}, {}});
  // At 10 the clock rises with data high, which already equals idle, so the run's end at 20 is
  // passed over and the next change is 40.
  expectLevels(sender, {{0, 0x20, 10},
                        {10, kIdle, 40},
                        {20, kIdle, 40},
                        {40, 0x00, 45},
                        {45, 0x40, 50},
                        {50, 0x20, 60},
                        {60, kIdle, kNever},
                        {70, kIdle, kNever}});
}

// The levels of a waveform at t found the slow way, change by change.
uint8_t levelsByScan(const std::vector<LineChange>& changes, Time t) {
  uint8_t bits = kIdle;
  // Relies on the changes being in time order: the last one at or before t wins.
  for (const LineChange& c : changes)
    if (c.at <= t) bits = (c.clock ? 0x40 : 0) | (c.data ? 0x20 : 0);
  return bits;
}

TEST(FrameSender, AgreesWithAScanOfAPlayedScriptAtEveryEdge) {
  for (const char* script : {"a5 pause=1ms badstop:3c low=7us bits:0101 @0.01 badparity:00",
                             "bits:0 high=3us bits:0 low=1ns bits:1 pause=1ns bits:10", "00 @0.0011 00 bits:0"}) {
    SCOPED_TRACE(script);
    FrameWaveform wave = parseFrameScript(script, "f.txt");
    std::vector<LineChange> changes = playedChanges(wave);
    FrameSender sender(wave);
    for (const LineChange& c : changes) {
      // Just before, on and just after an edge is where a wrong comparison at a boundary shows.
      for (Time t : {c.at - 1, c.at, c.at + 1}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(sender.statusBits(t), levelsByScan(changes, t));
        Time next = sender.nextChange(t);
        // No further change is a right answer only from the last change on.
        if (next == kNever) {
          EXPECT_GE(t, changes.back().at);
          continue;
        }
        EXPECT_GT(next, t);
        EXPECT_NE(levelsByScan(changes, next), levelsByScan(changes, t));
        // Together with the check above, the level differs at next but not one step earlier, so
        // next is itself an edge.
        EXPECT_EQ(levelsByScan(changes, next - 1), levelsByScan(changes, t));
      }
    }
    EXPECT_EQ(sender.end(), wave.end);
  }
}

}  // namespace
}  // namespace bench

namespace bench {
namespace {

TEST(FrameSender, CountsFramesSentWholeAndTheFaultyAmongThem) {
  // Cycles of 100 us: frames end at 1.1 ms and 2.2 ms, two raw cycles, then
  // 3.5 ms and, after a pause, 5.6 ms.
  FrameSender sender(parseFrameScript("a5 badparity:00 bits:01 3c pause=1ms badstop:ff", "frames.txt"));
  struct Expected {
    Time t;
    size_t sent, faultySent;
  };
  // 3.5 ms is 35 cycles: 22 for two frames, 2 raw ones, then 11 for the third frame.
  const Expected cases[] = {{0, 0, 0},
                            {1100 * kMicrosecond - 1, 0, 0},
                            {1100 * kMicrosecond, 1, 0},
                            {2200 * kMicrosecond, 2, 1},
                            {3500 * kMicrosecond - 1, 2, 1},
                            {3500 * kMicrosecond, 3, 1},
                            {5600 * kMicrosecond - 1, 3, 1},
                            {5600 * kMicrosecond, 4, 2},
                            {kSecond, 4, 2}};
  for (const Expected& c : cases) {
    FrameSender::Progress p = sender.progress(c.t);
    EXPECT_EQ(p.sent, c.sent) << c.t;
    EXPECT_EQ(p.faultySent, c.faultySent) << c.t;
    EXPECT_EQ(p.frames, 4u);
    EXPECT_EQ(p.faulty, 2u);
  }
}

}  // namespace
}  // namespace bench
