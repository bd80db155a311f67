// The controller's status and data ports as a polling program sees them,
// and the forecasts the bench hands out for them.
#include <gtest/gtest.h>

#include "keyboard/typematic.h"
#include "keyboard_test_support.h"

namespace bench {
namespace {

using testing::bytesOf;
using testing::kTestTiming;
using testing::writeBytes;

constexpr uint16_t kData = KeyboardController::kDataPort, kStatus = KeyboardController::kStatusPort;
constexpr uint8_t kIdle = 0x14;  // system flag, not inhibited
constexpr Time kMs = kMillisecond, kUs = kMicrosecond;

// Follows the forecasts of a port from `from` to `to` and checks each against
// reads at its first and last moment and the moment it ends; gives the values
// and end times in order.
std::vector<Forecast> walk(const KeyboardController& kbc, uint16_t port, Time from, Time to) {
  std::vector<Forecast> segments;
  while (from < to) {
    Forecast f = kbc.peek(port, from);
    // A forecast that does not move forward would loop for ever; the expectation only records the
    // failure, so the break below is needed to leave the loop.
    EXPECT_GT(f.until, from);
    if (f.until <= from) break;
    // Only the status port can be checked against the model here: reading 0x60 may change it, and
    // the controller is const.
    if (port == kStatus) {
      EXPECT_EQ(kbc.status(from), f.value) << from;
      if (f.until != kNever) {
        // The value must hold up to the last moment and differ at the end, so a forecast that
        // stops too early fails as well as one that runs too long.
        EXPECT_EQ(kbc.status(f.until - 1), f.value) << f.until;
        EXPECT_NE(kbc.status(f.until), f.value) << f.until;
      }
    }
    segments.push_back(f);
    // A forecast that lasts until kNever carries the walk past its end and so closes the list.
    from = f.until;
  }
  return segments;
}

TEST(KeyboardStatus, IdleThenCommandFlagFollowsTheLastWrite) {
  KeyboardController kbc(kTestTiming);
  EXPECT_EQ(kbc.read(kStatus, 0), kIdle);
  EXPECT_EQ(kbc.peek(kStatus, 0).until, kNever);

  kbc.write(kStatus, 0xAE, kSecond);
  // 0x14 with the command and input-full bits is 0x1E; once the byte is taken, 1 ms later, 0x1C is
  // left.
  EXPECT_EQ(kbc.read(kStatus, kSecond), kIdle | 0x08 | 0x02);
  EXPECT_EQ(kbc.peek(kStatus, kSecond + kMs).value, kIdle | 0x08);

  // A write to the data port clears the command bit again.
  kbc.write(kData, 0xF4, 2 * kSecond);
  EXPECT_EQ(kbc.peek(kStatus, 2 * kSecond + kMs).value, kIdle);
}

TEST(KeyboardStatus, WrittenByteFillsTheInputBufferUntilTaken) {
  KeyboardController kbc(kTestTiming);
  kbc.write(kData, 0xF4, kSecond);
  auto segments = walk(kbc, kStatus, kSecond, 2 * kSecond);
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_EQ(segments[0].value, kIdle | 0x02);
  EXPECT_EQ(segments[0].until, kSecond + kTestTiming.inputTaken);
  EXPECT_EQ(segments[1].value, kIdle);
  // The walk stops at 2 s, but its last forecast is not cut off there.
  EXPECT_EQ(segments[1].until, kNever);
}

TEST(KeyboardStatus, ByteWrittenWhileTheInputBufferIsFullIsLostAndRecorded) {
  KeyboardController kbc(kTestTiming);
  // The F3 is taken at 1 ms, so the byte at 0.5 ms is lost. The key press fills the input buffer
  // from 10 to 10.03 ms, so the command at 10.02 ms is lost too. The F3 is still waiting for its
  // argument at 20 ms and gets 0x01: 250 ms and 26.7 per second.
  kbc.write(kData, 0xF3, 0);
  kbc.write(kData, 0x64, 500 * kUs);  // the F3 is not yet taken
  kbc.scheduleKeyPress(10 * kMs);
  kbc.write(kStatus, 0xAA, 10 * kMs + 20 * kUs);  // the BIOS is handling the key
  kbc.write(kData, 0x01, 20 * kMs);

  EXPECT_EQ(bytesOf(kbc.keyboard().received()), (std::vector<uint8_t>{0xF3, 0x01}));
  EXPECT_EQ(platform::typematicDelayMs(kbc.keyboard().typematic()), 250);
  EXPECT_EQ(platform::typematicRateTenths(kbc.keyboard().typematic()), 267);
  // The lost self-test command must not be answered.
  EXPECT_TRUE(kbc.controllerReplies().empty());
  ASSERT_EQ(kbc.misuse().size(), 2u);
  EXPECT_EQ(kbc.misuse()[0].write, (PortByte{500 * kUs, kData, 0x64}));
  EXPECT_EQ(kbc.misuse()[1].write, (PortByte{10 * kMs + 20 * kUs, kStatus, 0xAA}));
  for (const KeyboardMisuse& m : kbc.misuse()) EXPECT_NE(m.what.find("input buffer"), std::string::npos);
}

TEST(KeyboardStatus, KeyPressesFlashInputBufferFullAsPredicted) {
  KeyboardController kbc(kTestTiming);
  kbc.scheduleKeyPress(kSecond);
  kbc.scheduleKeyPress(2 * kSecond);
  // Its 30 us run from 10 to 40 us after the second, so the two show as one flash of 40 us.
  kbc.scheduleKeyPress(2 * kSecond + 10 * kUs);  // overlaps the one before

  auto segments = walk(kbc, kStatus, 0, 3 * kSecond);
  // Idle, flash, idle, the joined flash, idle.
  ASSERT_EQ(segments.size(), 5u);
  EXPECT_EQ(segments[0].value, kIdle);
  EXPECT_EQ(segments[0].until, kSecond);
  EXPECT_EQ(segments[1].value, kIdle | 0x02);
  EXPECT_EQ(segments[1].until, kSecond + 30 * kUs);
  EXPECT_EQ(segments[2].until, 2 * kSecond);
  EXPECT_EQ(segments[3].value, kIdle | 0x02);
  EXPECT_EQ(segments[3].until, 2 * kSecond + 40 * kUs);
  EXPECT_EQ(segments[4].value, kIdle);
  EXPECT_EQ(segments[4].until, kNever);

  // A forecast asked for in the middle of a flash still ends where the flash does.
  EXPECT_EQ(kbc.peek(kStatus, kSecond + 29 * kUs).until, kSecond + 30 * kUs);
}

TEST(KeyboardStatus, FlashLastsTheSettableTime) {
  KeyboardTiming timing = kTestTiming;
  timing.keyHandling = 7 * kUs;
  KeyboardController kbc(timing);
  kbc.scheduleKeyPress(kMs);
  EXPECT_EQ(kbc.peek(kStatus, kMs).until, kMs + 7 * kUs);
}

TEST(KeyboardStatus, OutputBufferFullAloneUntilTheDataPortIsRead) {
  KeyboardController kbc(kTestTiming);
  kbc.raiseOutputBufferFull(2 * kSecond);

  EXPECT_EQ(kbc.peek(kStatus, 0), (Forecast{kIdle, 2 * kSecond}));
  // No later event clears the bit, only a read of 0x60, so the forecast has no end.
  EXPECT_EQ(kbc.peek(kStatus, 2 * kSecond), (Forecast{kIdle | 0x01, kNever}));
  // Reading 0x60 has no side effect before the raise; the forecast stops there.
  EXPECT_FALSE(kbc.readHasSideEffects(kData, 2 * kSecond - 1));
  // The value is 0x00 on both sides of the raise; the forecast ends because from then on a read
  // would clear the bit.
  EXPECT_EQ(kbc.peek(kData, 0).until, 2 * kSecond);
  EXPECT_TRUE(kbc.readHasSideEffects(kData, 2 * kSecond));
  EXPECT_FALSE(kbc.readHasSideEffects(kStatus, 2 * kSecond));

  EXPECT_EQ(kbc.read(kStatus, 3 * kSecond), kIdle | 0x01);
  // The raise brought no byte, so the buffer still holds its initial 0x00.
  EXPECT_EQ(kbc.read(kData, 3 * kSecond), 0x00);
  EXPECT_FALSE(kbc.readHasSideEffects(kData, 3 * kSecond));
  EXPECT_EQ(kbc.peek(kStatus, 3 * kSecond), (Forecast{kIdle, kNever}));
}

TEST(KeyboardStatus, ControllerAnswersWaitInTheOutputBuffer) {
  KeyboardController kbc(kTestTiming);
  kbc.write(kStatus, 0xAA, 0);
  // 0x1E while the command waits; from 1 ms the answer is there and the input buffer is empty,
  // which gives 0x1D.
  EXPECT_EQ(kbc.peek(kStatus, 0), (Forecast{kIdle | 0x08 | 0x02, kMs}));
  EXPECT_EQ(kbc.peek(kStatus, kMs), (Forecast{kIdle | 0x08 | 0x01, kNever}));
  EXPECT_EQ(kbc.read(kData, 5 * kMs), 0x55);
  // The read at this same moment has already cleared the output-full bit; the command bit stays.
  EXPECT_EQ(kbc.status(5 * kMs), kIdle | 0x08);

  kbc.write(kStatus, 0x20, 10 * kMs);
  EXPECT_EQ(kbc.read(kData, 20 * kMs), KeyboardController::kPostCommandByte);
  kbc.write(kStatus, 0xAB, 30 * kMs);
  EXPECT_EQ(kbc.read(kData, 40 * kMs), 0x00);
  EXPECT_EQ(bytesOf(kbc.controllerReplies()), (std::vector<uint8_t>{0x55, 0x45, 0x00}));
}

TEST(KeyboardStatus, CommandByteWrittenThroughTheDataPort) {
  KeyboardController kbc(kTestTiming);
  kbc.write(kStatus, 0x60, 0);
  // The 60 was taken at 1 ms, so this byte goes to the controller as its command byte and the
  // keyboard never receives it.
  kbc.write(kData, 0x41, 10 * kMs);  // system flag cleared
  EXPECT_EQ(kbc.peek(kStatus, 10 * kMs), (Forecast{kIdle | 0x02, 11 * kMs}));
  // With the system flag gone, only the not-inhibited bit, 0x10, is left, and the change shows
  // when the byte is taken, not when it is written.
  EXPECT_EQ(kbc.peek(kStatus, 11 * kMs), (Forecast{0x10, kNever}));
  EXPECT_TRUE(kbc.keyboard().received().empty());

  kbc.write(kStatus, 0xAD, 20 * kMs);
  // 0x41 with the disable bit 0x10 is 0x51; AE below takes that bit out again.
  EXPECT_EQ(kbc.commandByte(21 * kMs), 0x51);
  kbc.write(kStatus, 0xAE, 30 * kMs);
  kbc.write(kStatus, 0x20, 40 * kMs);
  EXPECT_EQ(kbc.read(kData, 50 * kMs), 0x41);

  kbc.write(kStatus, 0xC0, 60 * kMs);
  ASSERT_EQ(kbc.misuse().size(), 1u);
  EXPECT_EQ(kbc.misuse()[0].write, (PortByte{60 * kMs, kStatus, 0xC0}));
  // 60, 41, AD, AE, 20 and C0: an unknown command is listed as received as well as misused.
  EXPECT_EQ(kbc.controllerReceived().size(), 6u);
}

// The system takes the keyboard's answers: they pass through the output
// buffer, where a read of 0x60 finds them, without raising its bit.
TEST(KeyboardStatus, KeyboardAnswersPassWithoutOutputBufferFull) {
  KeyboardController kbc(kTestTiming);
  writeBytes(kbc, {0xF2});
  // Starts at 1 ms, when the F2 has left the input buffer, and runs past all three answers.
  for (const Forecast& f : walk(kbc, kStatus, kMs, kSecond)) EXPECT_EQ(f.value & 0x01, 0);

  auto data = walk(kbc, kData, 0, kSecond);
  ASSERT_EQ(data.size(), 4u);
  // The F2 is taken at 1 ms and the answers follow at 3, 5 and 7 ms; each stays readable until the
  // next replaces it, the last one for good.
  EXPECT_EQ(data[0], (Forecast{0x00, 3 * kMs}));
  EXPECT_EQ(data[1], (Forecast{0xFA, 5 * kMs}));
  EXPECT_EQ(data[2], (Forecast{0xAB, 7 * kMs}));
  EXPECT_EQ(data[3], (Forecast{0x83, kNever}));
  EXPECT_EQ(kbc.read(kData, kSecond), 0x83);
}

}  // namespace
}  // namespace bench
