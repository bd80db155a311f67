#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "devices/serial_line/null_modem_line.h"
#include "scripted_end.h"

namespace bench {
namespace {

using testing::bitNs;
using testing::ScriptedEnd;

struct Expected {
  uint8_t data;
  double receiverBits;  // arrival, in receiver bit times after the first start edge
  bool framingError = false;
  bool parityError = false;
};

void expectReceived(const std::vector<ReceivedChar>& got, const std::vector<Expected>& expected, Time start,
                    const SerialFormat& receiver) {
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "character " << i);
    EXPECT_EQ(got[i].data, expected[i].data);
    // Rounded down twice: the start edge the receiver finds, and its own bit times.
    EXPECT_NEAR(static_cast<double>(got[i].arrival - start), expected[i].receiverBits * bitNs(receiver.divisor), 2.0);
    EXPECT_EQ(got[i].framingError, expected[i].framingError);
    EXPECT_EQ(got[i].parityError, expected[i].parityError);
    EXPECT_FALSE(got[i].breakIndication);
  }
}

// Each case was worked out by hand from the sender's waveform, sampling it
// in the middle of the receiver's own bit times.
TEST(Sampling, AReceiverAtOtherSettingsTakesWhatItSamplesFromTheWaveform) {
  struct Case {
    const char* name;
    SerialFormat sender, receiver;
    std::initializer_list<uint8_t> sent;
    std::vector<Expected> received;
  };
  const Case cases[] = {
      {"same settings", {12}, {12}, {0x41, 0x42}, {{0x41, 10}, {0x42, 20}}},
      // 0x0F is low for 1 bit, high for 4, low for 4: at twice the speed the
      // receiver sees two characters, the second starting at the low half.
      {"9600 sent, 19200 received", {12}, {6}, {0x0F}, {{0xFE, 10}, {0x80, 20}}},
      // Three zeros at three times the speed: the stop bit falls in the low
      // third character, and the receiver then takes that low bit as a start bit.
      {"28800 sent, 9600 received", {4}, {12}, {0, 0, 0}, {{0x20, 10, true}, {0xFF, 19}}},
      // A start bit shorter than half a receiver bit is not a start bit.
      {"115200 sent, 2400 received", {1}, {48}, {0x00}, {}},
      {"odd parity sent, even expected",
       {12, 8, Parity::Odd},
       {12, 8, Parity::Even},
       {0x01},
       {{0x01, 11, false, true}}},
      // Seven data bits take the eighth (0) as the stop bit, and that bit as
      // the next start bit.
      {"8 data bits sent, 7 expected", {12}, {12, 7}, {0x40}, {{0x40, 9, true}, {0x7F, 17}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedEnd sender(c.sender), receiver(c.receiver);
    NullModemLine line(sender, receiver);
    const Time start = kMillisecond;
    sender.send(start, c.sent);
    expectReceived(receiver.received, c.received, start, c.receiver);
    EXPECT_EQ(line.receivedBy(1), receiver.received);
  }
}

TEST(Sampling, ABreakGivesOneZeroCharacterAndNothingMoreUntilTheLineIsHighAgain) {
  ScriptedEnd sender({12}), receiver({12});
  NullModemLine line(sender, receiver);
  sender.output->setBreak(kMillisecond, true);
  sender.output->setBreak(4 * kMillisecond, false);
  ASSERT_EQ(receiver.received.size(), 1u);
  const ReceivedChar& got = receiver.received[0];
  EXPECT_EQ(got.data, 0x00);
  EXPECT_TRUE(got.breakIndication);
  EXPECT_TRUE(got.framingError);
  EXPECT_NEAR(static_cast<double>(got.arrival - kMillisecond), 10 * bitNs(12), 1.0);

  sender.send(5 * kMillisecond, {'k'});
  ASSERT_EQ(receiver.received.size(), 2u);
  EXPECT_EQ(receiver.received[1].data, 'k');
}

TEST(Sampling, ALaterCharacterChangesWhatASlowReceiverIsStillSampling) {
  ScriptedEnd sender({1}), receiver({12});
  NullModemLine line(sender, receiver);
  // 0xC0 at 115200 is low for seven of its bits, long enough for a start bit
  // at 9600; the receiver then reads an idle line: 0xFF.
  sender.send(0, {0xC0});
  ASSERT_EQ(receiver.received.size(), 1u);
  EXPECT_EQ(receiver.received[0].data, 0xFF);
  // A zero sent later, just before the receiver samples its data bit 3, is
  // low for nine fast bits, which covers that one sample only.
  const Time later = static_cast<Time>(4.1 * bitNs(12));
  sender.send(later, {0x00});
  ASSERT_EQ(receiver.received.size(), 1u);
  EXPECT_EQ(receiver.received[0].data, 0xF7);
}

}  // namespace
}  // namespace bench
