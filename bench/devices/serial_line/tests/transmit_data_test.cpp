/*
 * Checks the transmit data signal against bit patterns worked out by hand and against its own
 * level queries. Two tests send characters through a null-modem line and compare the list of
 * changes; the third fills a waveform directly and replays its changes beside level(t). Each
 * signal is complete before its changes are drained.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include "devices/serial_line/null_modem_line.h"
#include "devices/serial_line/transmit_waveform.h"
#include "scripted_end.h"

namespace bench {
namespace {

using testing::bitNs;
using testing::ScriptedEnd;

// With no time bound passed, next() gives nullopt once characters and breaks are used up, so what
// is added later is missed.
std::vector<LevelChange> all(TransmitWaveform::Changes changes) {
  std::vector<LevelChange> got;
  while (auto c = changes.next()) got.push_back(*c);
  return got;
}

TEST(TransmitData, CharactersAreIdleHighStartLowDataLsbFirstThenStopHigh) {
  struct Step {
    int bit;  // bit times after the start
    bool level;
  };
  struct Case {
    const char* name;
    SerialFormat format;
    uint8_t data;
    std::vector<Step> steps;
  };
  // Only a bit that differs from the one before gets a step. 0x03 in 7E1 goes out as start 0, data
  // 1 1 0 0 0 0 0, parity 0 (two ones are even already), stop 1: changes at bits 0, 1, 3 and 9.
  const Case cases[] = {
      {"0x55 8N1", {1}, 0x55, {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}, {5, 1}, {6, 0}, {7, 1}, {8, 0}, {9, 1}}},
      {"0x0F 8N1", {12}, 0x0F, {{0, 0}, {1, 1}, {5, 0}, {9, 1}}},
      {"0x03 7E1, parity bit 0", {12, 7, Parity::Even}, 0x03, {{0, 0}, {1, 1}, {3, 0}, {9, 1}}},
      {"0x01 7O1, parity bit 0", {3, 7, Parity::Odd}, 0x01, {{0, 0}, {1, 1}, {2, 0}, {9, 1}}},
      {"0x00 5N1.5 mark parity", {2, 5, Parity::Mark, 3}, 0x00, {{0, 0}, {6, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedEnd a(c.format), b(c.format);
    NullModemLine line(a, b);
    const Time start = 3 * kMillisecond;
    a.send(start, {c.data});
    const std::vector<LevelChange> changes = all(line.transmitData(0));
    ASSERT_EQ(changes.size(), c.steps.size());
    for (size_t i = 0; i < changes.size(); ++i) {
      // Times are whole nanoseconds but bit times need not be (104166.67 ns at divisor 12), hence
      // the tolerance.
      EXPECT_NEAR(static_cast<double>(changes[i].at - start), c.steps[i].bit * bitNs(c.format.divisor), 1.0)
          << "change " << i;
      EXPECT_EQ(changes[i].level, c.steps[i].level) << "change " << i;
    }
    EXPECT_FALSE(line.transmitData(1).next()) << "the other end stayed idle";
  }
}

TEST(TransmitData, ABreakHoldsTheLineLow) {
  ScriptedEnd a({12}), b({12});
  NullModemLine line(a, b);
  a.send(0, {0xFF});
  a.output->setBreak(2 * kMillisecond, true);
  a.output->setBreak(5 * kMillisecond, false);
  // Compared exactly: the cast cuts 104166.67 to 104166. The ten-bit frame ends near 1.04 ms, so
  // both break edges meet an idle line and show.
  const std::vector<LevelChange> expected = {
      {0, false}, {static_cast<Time>(bitNs(12)), true}, {2 * kMillisecond, false}, {5 * kMillisecond, true}};
  EXPECT_EQ(all(line.transmitData(0)), expected);
}

// Back-to-back characters, a gap, and breaks that begin inside a character
// and end inside the next, or are set and released at one instant: the
// changes give the level the waveform has at every instant.
TEST(TransmitData, ChangesFollowTheLevelAcrossAdjacentCharactersAndBreaks) {
  const SerialFormat format{12};
  const Time gapped = 5 * kMillisecond;
  TransmitWaveform waveform;
  int64_t halfBits = 0;
  for (uint8_t data : {0x00, 0xFF, 0x0F}) {
    waveform.add({format.span(halfBits), data, format});
    halfBits += format.frameHalfBits();
  }
  waveform.add({gapped, 0x80, format});
  waveform.add({gapped + format.frameTime(), 0x01, format});
  // In half bits, 20 to a frame: the break from 13 to 25 covers the first stop bit (18) and the
  // second start bit (20), so the line rises only at 25. The pair at 41 cancels out, and 5 to 7
  // after the gap lies within low bits of 0x80, so neither adds a change.
  for (auto [at, on] : std::initializer_list<std::pair<Time, bool>>{{format.span(13), true},
                                                                    {format.span(25), false},
                                                                    {format.span(41), true},
                                                                    {format.span(41), false},
                                                                    {gapped + format.span(5), true},
                                                                    {gapped + format.span(7), false}})
    waveform.setBreak(at, on);

  const std::vector<LevelChange> changes = all(TransmitWaveform::Changes(waveform));
  for (size_t i = 1; i < changes.size(); ++i) {
    EXPECT_LT(changes[i - 1].at, changes[i].at) << "change " << i;
    EXPECT_NE(changes[i - 1].level, changes[i].level) << "change " << i;
  }
  size_t passed = 0;
  bool level = true;
  // Every sixth of a bit, and a nanosecond either side of each half bit.
  std::vector<Time> samples;
  for (Time t = 0; t < gapped + 2 * format.frameTime() + format.span(2); t += format.span(1) / 3) samples.push_back(t);
  for (int64_t half = 0; half < 2 * 2 * format.frameHalfBits(); ++half)
    for (Time start : {Time{0}, gapped})
      for (Time delta : {-1, 0, 1}) samples.push_back(start + format.span(half) + delta);
  // Sorted, so that one forward pass over the changes serves all samples.
  std::sort(samples.begin(), samples.end());
  for (Time t : samples) {
    if (t < 0) continue;
    // A change counts from its own instant on.
    for (; passed < changes.size() && changes[passed].at <= t; ++passed) level = changes[passed].level;
    EXPECT_EQ(level, waveform.level(t)) << "at " << t << " ns";
  }
}

}  // namespace
}  // namespace bench
