// The AT keyboard's command set, driven through the controller's data port.
#include <gtest/gtest.h>

#include "keyboard/typematic.h"
#include "keyboard_test_support.h"

namespace bench {
namespace {

using testing::bytesOf;
using testing::kTestTiming;
using testing::writeBytes;
using Bytes = std::vector<uint8_t>;

// Each test gets its own controller and keyboard at power-up state. Bytes go in through kbc, and
// the helpers read back the keyboard's whole answer log and its typematic setting decoded to
// units.
class KeyboardCommands : public ::testing::Test {
 protected:
  const AtKeyboard& keyboard() const { return kbc.keyboard(); }
  Bytes replies() const { return bytesOf(keyboard().sent()); }
  int delayMs() const { return platform::typematicDelayMs(keyboard().typematic()); }
  int rateTenths() const { return platform::typematicRateTenths(keyboard().typematic()); }

  KeyboardController kbc{kTestTiming};
};

// The bytes a program writes to set 1000 ms, 20.0 cps and the Scroll Lock light.
TEST_F(KeyboardCommands, TypematicAndIndicatorsWrittenOneSecondApart) {
  writeBytes(kbc, {0xF3, 0x64, 0xED, 0x01});

  std::vector<TimedByte> received, sent;
  for (int i = 0; i < 4; ++i) {
    // The first byte, written at 0, arrives at 1 ms and its answer at 3 ms; the others follow the
    // same pattern at whole seconds.
    Time arrives = i * kSecond + kTestTiming.inputTaken;
    received.push_back({arrives, Bytes{0xF3, 0x64, 0xED, 0x01}[i]});
    sent.push_back({arrives + kTestTiming.replyTime, 0xFA});
  }
  EXPECT_EQ(keyboard().received(), received);
  EXPECT_EQ(keyboard().sent(), sent);
  EXPECT_EQ(delayMs(), 1000);
  EXPECT_EQ(rateTenths(), 200);
  EXPECT_EQ(keyboard().lights(), AtKeyboard::kScrollLock);
  EXPECT_TRUE(kbc.misuse().empty());
}

TEST_F(KeyboardCommands, IndicatorArgumentSetsTheThreeLights) {
  struct Case {
    uint8_t argument;
    bool scroll, num, caps;
  };
  // 0x08 and 0x0E carry a bit that belongs to no light: 0x0E must light Num and Caps just as 0x06
  // would. Going from 0x07 to 0x0E also shows that an argument replaces the lights instead of
  // adding to them.
  const Case cases[] = {{0x00, false, false, false}, {0x01, true, false, false}, {0x02, false, true, false},
                        {0x04, false, false, true},  {0x07, true, true, true},   {0x0E, false, true, true},
                        {0x08, false, false, false}};
  Time t = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    // The cases share one keyboard, so each starts where the last one stopped to keep times from
    // running backwards.
    t = writeBytes(kbc, {0xED, c.argument}, t);
    uint8_t lights = keyboard().lights();
    EXPECT_EQ((lights & AtKeyboard::kScrollLock) != 0, c.scroll);
    EXPECT_EQ((lights & AtKeyboard::kNumLock) != 0, c.num);
    EXPECT_EQ((lights & AtKeyboard::kCapsLock) != 0, c.caps);
  }
  EXPECT_EQ(replies(), Bytes(2 * std::size(cases), 0xFA));
}

TEST_F(KeyboardCommands, UnknownCommandsAreAnsweredWithResend) {
  // 0x00 and 0x55 would be arguments but no command is waiting, 0xEC lies just below the first
  // command code, and 0xEF and 0xF1 are gaps among the codes. The closing ED 02 must then work as
  // usual.
  writeBytes(kbc, {0x00, 0x55, 0xEC, 0xEF, 0xF1, 0xED, 0x02});
  EXPECT_EQ(replies(), (Bytes{0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFA, 0xFA}));
  EXPECT_EQ(keyboard().lights(), AtKeyboard::kNumLock);  // the refusals left nothing pending
  EXPECT_EQ(delayMs(), 500);
}

TEST_F(KeyboardCommands, EchoIdentifyAndScanCodeSetAnswers) {
  struct Case {
    const char* name;
    std::initializer_list<uint8_t> written;
    Bytes answers;
    int scanCodeSet;
  };
  const Case cases[] = {
      {"echo", {0xEE}, {0xEE}, 2},
      {"identify", {0xF2}, {0xFA, 0xAB, 0x83}, 2},
      {"query set", {0xF0, 0x00}, {0xFA, 0xFA, 0x02}, 2},
      {"select and query", {0xF0, 0x03, 0xF0, 0x00}, {0xFA, 0xFA, 0xFA, 0xFA, 0x03}, 3},
      {"no such set", {0xF0, 0x05}, {0xFA, 0xFE}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new controller per case keeps the set chosen by "select and query" and the earlier answers
    // out of the next one.
    KeyboardController fresh(kTestTiming);
    writeBytes(fresh, c.written);
    EXPECT_EQ(bytesOf(fresh.keyboard().sent()), c.answers);
    EXPECT_EQ(fresh.keyboard().scanCodeSet(), c.scanCodeSet);
  }
}

// Several answer bytes follow each other one reply time apart.
TEST_F(KeyboardCommands, IdentifyAnswersOneAfterAnother) {
  writeBytes(kbc, {0xF2});
  // With the test timing the three answers arrive at 3, 5 and 7 ms.
  Time first = kTestTiming.inputTaken + kTestTiming.replyTime;
  EXPECT_EQ(keyboard().sent(),
            (std::vector<TimedByte>{
                {first, 0xFA}, {first + kTestTiming.replyTime, 0xAB}, {first + 2 * kTestTiming.replyTime, 0x83}}));
}

TEST_F(KeyboardCommands, ResetAcknowledgesThenPassesItsSelfTestAndRestoresDefaults) {
  Time t = writeBytes(kbc, {0xF3, 0x00, 0xED, 0x07, 0xF0, 0x01, 0xF4});
  // The settings must differ from the defaults here, or the checks after the reset would prove
  // nothing.
  ASSERT_EQ(delayMs(), 250);
  ASSERT_EQ(keyboard().lights(), 0x07);

  kbc.write(KeyboardController::kDataPort, 0xFF, t);
  // Seven writes a second apart put t at 7 s, so the FA is due at 7.003 s and the AA at 7.303 s.
  Time ack = t + kTestTiming.inputTaken + kTestTiming.replyTime;
  Time passed = ack + kTestTiming.selfTest;
  // Arrives at 7.294 s, inside the self-test, and gets no answer; the echo written at 7.303 s
  // arrives 1 ms after its end.
  kbc.write(KeyboardController::kDataPort, 0xED, passed - 10 * kMillisecond);  // still testing
  kbc.write(KeyboardController::kDataPort, 0xEE, passed);

  const auto& sent = keyboard().sent();
  // Seven acknowledgements from the setup, then FA, AA and the echo. Stopping on a wrong size
  // protects the indexing below.
  ASSERT_EQ(sent.size(), 10u);
  EXPECT_EQ(sent[7], (TimedByte{ack, 0xFA}));
  EXPECT_EQ(sent[8], (TimedByte{passed, 0xAA}));
  EXPECT_EQ(sent[9].byte, 0xEE);
  EXPECT_EQ(delayMs(), 500);
  EXPECT_EQ(rateTenths(), 109);
  EXPECT_EQ(keyboard().lights(), 0);
  EXPECT_EQ(keyboard().scanCodeSet(), 2);
  EXPECT_TRUE(keyboard().scanning());

  ASSERT_EQ(kbc.misuse().size(), 1u);
  // The entry shows the time of the write, not the arrival 1 ms later.
  EXPECT_EQ(kbc.misuse()[0].write, (PortByte{passed - 10 * kMillisecond, 0x60, 0xED}));
  EXPECT_NE(kbc.misuse()[0].what.find("self-test"), std::string::npos);
}

TEST_F(KeyboardCommands, DisableAndSetDefaultsRestoreTheTypematicOnly) {
  // 0x7F moves both delay and rate off their defaults, so F5 has something to restore.
  writeBytes(kbc, {0xED, 0x02, 0xF3, 0x7F, 0xF5});
  EXPECT_FALSE(keyboard().scanning());
  EXPECT_EQ(delayMs(), 500);
  EXPECT_EQ(rateTenths(), 109);
  EXPECT_EQ(keyboard().lights(), AtKeyboard::kNumLock);

  // The second batch starts well after the first one's last write at 4 s. Its 0x00 selects 250 ms,
  // which F6 must turn back into 500.
  writeBytes(kbc, {0xF4, 0xF3, 0x00, 0xF6}, 10 * kSecond);
  EXPECT_TRUE(keyboard().scanning());
  EXPECT_EQ(delayMs(), 500);
  EXPECT_EQ(keyboard().lights(), AtKeyboard::kNumLock);
  // Five bytes in the first batch and four in the second, each answered by one FA.
  EXPECT_EQ(replies(), Bytes(9, 0xFA));
}

// A command code where an argument is due starts that command instead.
TEST_F(KeyboardCommands, CommandInPlaceOfAnArgumentIsCarriedOut) {
  // ED takes the place of the F3 argument, so 02 goes to the lights and the typematic setting
  // stays untouched.
  writeBytes(kbc, {0xF3, 0xED, 0x02});
  EXPECT_EQ(replies(), (Bytes{0xFA, 0xFA, 0xFA}));
  EXPECT_EQ(keyboard().lights(), AtKeyboard::kNumLock);
  EXPECT_EQ(keyboard().typematic(), platform::kDefaultTypematic);

  // F2 ends the wait begun by ED, so 07 is read as a command and refused with FE, leaving the
  // lights alone. The list checked next still begins with the three answers from above.
  writeBytes(kbc, {0xED, 0xF2, 0x07}, 10 * kSecond);
  EXPECT_EQ(replies(), (Bytes{0xFA, 0xFA, 0xFA, 0xFA, 0xFA, 0xAB, 0x83, 0xFE}));
  EXPECT_EQ(keyboard().lights(), AtKeyboard::kNumLock);
}

TEST_F(KeyboardCommands, ResendRepeatsTheLastByteAndKeepsAnArgumentDue) {
  // The first FE repeats the power-up AA, the second only the last identify byte, 83. The third
  // comes between ED and its argument and repeats the FA, after which 04 still sets Caps Lock.
  writeBytes(kbc, {0xFE, 0xF2, 0xFE, 0xED, 0xFE, 0x04});
  EXPECT_EQ(replies(), (Bytes{0xAA, 0xFA, 0xAB, 0x83, 0x83, 0xFA, 0xFA, 0xFA}));
  EXPECT_EQ(keyboard().lights(), AtKeyboard::kCapsLock);
}

}  // namespace
}  // namespace bench
