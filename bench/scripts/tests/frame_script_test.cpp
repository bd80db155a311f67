/*
 * Plays parsed frame scripts back as a list of line changes and compares them with timings and
 * bits worked out by hand. The waveform tests go through parse() and then either check every
 * change with its time or reduce the changes to the bits a receiver would read on rising clocks.
 * Two further tests look at how compactly the waveform is stored and at the exact text of the
 * errors.
 */
#include "scripts/frame_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "scripts/script_error.h"
#include "scripts/tests/played_waveform.h"

namespace bench {

// Lets GoogleTest print a readable change when a comparison fails. It stays outside the unnamed
// namespace because GoogleTest finds it by argument-dependent lookup.
void PrintTo(const LineChange& c, std::ostream* os) {
  *os << "{" << c.at << "ns clock " << c.clock << " data " << c.data << "}";
}

namespace {

constexpr Time us = kMicrosecond;

// The file name given here is the one the error test expects at the start of its messages.
FrameWaveform parse(std::string_view text) { return parseFrameScript(text, "frames.txt"); }

// What a receiver reads: the data line at each rise of the clock, as 0s and 1s.
std::string bitsAtClockRises(const FrameWaveform& wave) {
  std::string bits;
  // The clock idles high, so a waveform's first change is a fall and must not be taken for a rise.
  bool clock = true;
  for (const LineChange& c : playedChanges(wave)) {
    // Only a low-to-high step counts: when the data line is released at the end of a cycle the
    // clock is already high, and that change adds no bit.
    if (c.clock && !clock) bits += c.data ? '1' : '0';
    clock = c.clock;
  }
  return bits;
}

TEST(FrameScript, GoodFrameA5) {
  FrameWaveform wave = parse("a5");
  // Start 0, data 1,0,1,0,0,1,0,1 (0xA5 least significant first), parity 1
  // for the four 1s, stop 1; 50us low then 50us high per cycle.
  const std::vector<LineChange> expected = {
      {0 * us, false, false},   {50 * us, true, false},   // start
      {100 * us, false, true},  {150 * us, true, true},   // bit 0
      {200 * us, false, false}, {250 * us, true, false},  // bit 1
      {300 * us, false, true},  {350 * us, true, true},   // bit 2
      {400 * us, false, false}, {450 * us, true, false},  // bit 3
      {500 * us, false, false}, {550 * us, true, false},  // bit 4
      {600 * us, false, true},  {650 * us, true, true},   // bit 5
      {700 * us, false, false}, {750 * us, true, false},  // bit 6
      {800 * us, false, true},  {850 * us, true, true},   // bit 7
      {900 * us, false, true},  {950 * us, true, true},   // parity
      {1000 * us, false, true}, {1050 * us, true, true},  // stop
  };
  // The list ends with the stop bit's rise at 1050us: data is already high when the cycle ends at
  // 1100us, so going idle changes nothing.
  EXPECT_EQ(playedChanges(wave), expected);
  EXPECT_EQ(wave.end, 1100 * us);
  EXPECT_EQ(bitsAtClockRises(wave), "01010010111");
}

TEST(FrameScript, FramesFaultsAndRawBits) {
  struct Case {
    const char* script;
    const char* bits;
  };
  // Parity is 1 when the byte has an even number of 1s: 00 and FF get 1, 01 and 80 get 0. A fault
  // flips just its own bit, so badstart:a5 keeps parity 1 and badparity:a5 turns it to 0.
  const Case cases[] = {
      {"00", "00000000011"},
      {"01", "01000000001"},
      {"FF", "01111111111"},
      {"80", "00000000101"},
      {"badstart:a5", "11010010111"},
      {"badparity:a5", "01010010101"},
      {"badparity:00", "00000000001"},
      {"badstop:a5", "01010010110"},
      {"badstop:01", "01000000000"},
      {"bits:0110", "0110"},
      // clang-format off
      {"a5 5a", "01010010111" "00101101011"},
      // clang-format on
      {"# only a comment", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(bitsAtClockRises(parse(c.script)), c.bits);
  }
}

TEST(FrameScript, HighAndLowTimesApplyFromThereOn) {
  FrameWaveform wave = parse("low=10us high=1.5ms bits:1 low=20ns bits:1");
  // The second cycle begins at 10us + 1500us = 1510us. Only low= is given again, so its high time
  // is still 1.5ms and it ends at 1510us + 20ns + 1500us.
  const std::vector<LineChange> expected = {
      {0, false, true},
      {10 * us, true, true},
      {1510 * us, false, true},
      {1510 * us + 20, true, true},
  };
  EXPECT_EQ(playedChanges(wave), expected);
  EXPECT_EQ(wave.end, 3010 * us + 20);
}

TEST(FrameScript, PauseAndAtPutIdleTimeBeforeTheNextCycle) {
  struct Case {
    const char* script;
    std::vector<LineChange> changes;
    Time end;
  };
  // Idle times add up: in the case with two pauses the first one reaches 101us, the @ names that
  // same instant and is allowed, and 1ns more puts the next fall at 101us + 1ns.
  const Case cases[] = {
      // Idle releases the data line at the end of the cycle.
      {"bits:0 pause=1ms bits:1",
       {{0, false, false},
        {50 * us, true, false},
        {100 * us, true, true},
        {1100 * us, false, true},
        {1150 * us, true, true}},
       1200 * us},
      {"pause=2s bits:1", {{2 * kSecond, false, true}, {2 * kSecond + 50 * us, true, true}}, 2 * kSecond + 100 * us},
      {"@0.002 bits:1", {{2000 * us, false, true}, {2050 * us, true, true}}, 2100 * us},
      // An @ where the script already is: the cycles follow without a gap.
      {"bits:0 @0.0001 bits:0",
       {{0, false, false},
        {50 * us, true, false},
        {100 * us, false, false},
        {150 * us, true, false},
        {200 * us, true, true}},
       200 * us},
      {"bits:1 pause=1us @0.000101 pause=1ns bits:1",
       {{0, false, true}, {50 * us, true, true}, {101 * us + 1, false, true}, {151 * us + 1, true, true}},
       201 * us + 1},
      // Trailing idle time is not part of the last cycle.
      {"bits:1 pause=1s", {{0, false, true}, {50 * us, true, true}}, 100 * us},
      {"@1 pause=1ms", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    FrameWaveform wave = parse(c.script);
    EXPECT_EQ(playedChanges(wave), c.changes);
    EXPECT_EQ(wave.end, c.end);
  }
}

// A frame is kept as its eleven bits, and cycles of one timing that follow
// one another as one run, so a script takes less memory than its text.
TEST(FrameScript, KeepsABitPerCycleAndARunPerTimingOrGap) {
  struct Case {
    const char* script;
    size_t runs;
    size_t bits;
  };
  // Bits count eleven per frame plus the raw ones: three frames and bits:01 make 35. The first
  // frame ends at 1.1ms, so @0.0011 leaves no gap and the run goes on, while a pause or a later @
  // starts a new one. Repeating high=20us changes no timing, so that script has two runs and not
  // three.
  const Case cases[] = {
      {"a5 5a badstop:00 bits:01", 1, 35},
      {"a5 @0.0011 a5", 1, 22},
      {"a5 pause=1us a5 @1 a5", 3, 33},
      {"a5 high=20us 5a high=20us 00", 2, 33},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    FrameWaveform wave = parse(c.script);
    EXPECT_EQ(wave.runs.size(), c.runs);
    EXPECT_EQ(wave.bits.size(), c.bits);
  }
}

TEST(FrameScript, ErrorsNameFileLineAndToken) {
  struct Case {
    const char* script;
    const char* message;
  };
  const char* notAToken = "not a byte of two hex digits, bits:, a fault:, high=, low=, pause= or @time";
  // The last two cases sit on either side of a limit: the first duration is refused outright,
  // while the one a nanosecond shorter is accepted and fails only at bits:1, where the 50us low
  // time is added to it.
  const Case cases[] = {
      {"a5\n a", notAToken},
      {"a5a", notAToken},
      {"zz", notAToken},
      {"\"a5\"", "a frame script has no strings"},
      {"badstart:", "a byte is exactly two hex digits"},
      {"badstop:g1", "a byte is exactly two hex digits"},
      {"badfoo:a5", "unknown prefix, not bits:, badstart:, badparity: or badstop:"},
      {"bits:", "bits: takes a row of 0s and 1s"},
      {"bits:012", "bits: takes a row of 0s and 1s"},
      {"wide=5us", "unknown setting, not high=, low= or pause="},
      {"high=0us", "a duration must be more than zero"},
      {"low=-5us", "a duration must be more than zero"},
      {"pause=5", "a duration needs a unit: ns, us, ms or s"},
      {"pause=5xs", "a duration needs a unit: ns, us, ms or s"},
      {"pause=us", "duration is not a decimal number"},
      {"high=0.5ns", "duration is finer than a nanosecond"},
      {"@-1", "time in seconds is not a decimal number"},
      {"@1 bits:1\n@0.5", "earlier than where the script already is"},
      {"a5 @0.001", "earlier than where the script already is"},
      {"high=9223372036854775807ns", "duration is too large"},
      {"high=9223372036854775806ns bits:1", "goes past the last virtual time"},
  };
  // Each script fails at its last token.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    std::string_view script = c.script;
    size_t lineStart = script.rfind('\n') + 1;  // npos + 1 is 0
    std::string_view lastLine = script.substr(lineStart);
    std::string token(lastLine.substr(lastLine.find_last_of(' ') + 1));
    int line = 1 + static_cast<int>(std::count(script.begin(), script.end(), '\n'));
    try {
      parse(c.script);
      // Records the failure without leaving the test, so the remaining scripts are still tried.
      ADD_FAILURE() << "no error";
    } catch (const ScriptError& e) {
      // The right side is a std::string, so the texts are compared and not two pointers.
      EXPECT_EQ(e.what(), "frames.txt:" + std::to_string(line) + ": " + token + ": " + c.message);
    }
  }
}

}  // namespace
}  // namespace bench
