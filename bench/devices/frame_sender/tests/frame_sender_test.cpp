#include "devices/frame_sender/frame_sender.h"

#include <gtest/gtest.h>

#include "scripts/frame_script.h"

namespace bench {
namespace {

constexpr uint8_t kIdle = 0x60;

TEST(FrameSender, DrivesClockOnBit6AndDataOnBit5AroundEdges) {
  FrameSender sender(FrameWaveform{{{10, false, false}, {20, true, false}, {30, true, true}}, 30});
  struct Case {
    Time t;
    uint8_t bits;
    Time next;
  };
  const Case cases[] = {
      {-5, kIdle, 10}, {9, kIdle, 10}, {10, 0x00, 20},   {19, 0x00, 20},
      {20, 0x40, 30},  {29, 0x40, 30}, {30, kIdle, kNever}, {1'000'000, kIdle, kNever},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(sender.statusBits(c.t), c.bits);
    EXPECT_EQ(sender.nextChange(c.t), c.next);
  }
  EXPECT_EQ(sender.end(), 30);
}

TEST(FrameSender, WithoutCyclesStaysIdle) {
  FrameSender sender{FrameWaveform{}};
  EXPECT_EQ(sender.statusBits(0), kIdle);
  EXPECT_EQ(sender.nextChange(-1), kNever);
  EXPECT_EQ(sender.end(), 0);
}

TEST(FrameSender, NextChangeSkipsPointsThatChangeNothing) {
  // Idle again at 10, a change and its undoing at 20, a repeat at 30.
  FrameSender sender(FrameWaveform{
      {{10, true, true}, {20, false, true}, {20, true, true}, {30, false, false}, {30, false, false}, {40, false, true}},
      40});
  EXPECT_EQ(sender.nextChange(0), 30);
  EXPECT_EQ(sender.statusBits(25), kIdle);
  EXPECT_EQ(sender.statusBits(30), 0x00);
  EXPECT_EQ(sender.nextChange(30), 40);
  EXPECT_EQ(sender.statusBits(40), 0x20);
}

// The levels of a waveform at t found the slow way, change by change.
uint8_t levelsByScan(const FrameWaveform& wave, Time t) {
  uint8_t bits = kIdle;
  for (const LineChange& c : wave.changes)
    if (c.at <= t) bits = (c.clock ? 0x40 : 0) | (c.data ? 0x20 : 0);
  return bits;
}

TEST(FrameSender, AgreesWithAScanOfAPlayedScriptAtEveryEdge) {
  FrameWaveform wave = parseFrameScript("a5 pause=1ms badstop:3c low=7us bits:0101 @0.01 badparity:00", "f.txt");
  FrameSender sender(wave);
  for (const LineChange& c : wave.changes) {
    for (Time t : {c.at - 1, c.at, c.at + 1}) {
      SCOPED_TRACE(t);
      EXPECT_EQ(sender.statusBits(t), levelsByScan(wave, t));
      Time next = sender.nextChange(t);
      if (next == kNever) {
        EXPECT_GE(t, wave.changes.back().at);
        continue;
      }
      EXPECT_GT(next, t);
      EXPECT_NE(levelsByScan(wave, next), levelsByScan(wave, t));
      EXPECT_EQ(levelsByScan(wave, next - 1), levelsByScan(wave, t));
    }
  }
  EXPECT_EQ(sender.end(), wave.end);
}

}  // namespace
}  // namespace bench
