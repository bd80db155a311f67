/*
 * Checks what a cut does to characters on a line, first with scripted ends and then with a UART as
 * the receiver. The tests send five spaced characters and announce cuts at chosen times, then
 * compare what the receiver was told with what the sender put on the line. Everything is scheduled
 * ahead, so results can be checked without advancing a clock.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "devices/serial_line/null_modem_line.h"
#include "devices/uart16550/uart16550.h"
#include "devices/uart16550/uart_registers.h"
#include "scripted_end.h"

namespace bench {
namespace {

using testing::bitNs;
using testing::ScriptedEnd;

std::string dataOf(const std::vector<ReceivedChar>& chars) {
  std::string s;
  for (const ReceivedChar& c : chars) s += static_cast<char>(c.data);
  return s;
}

// 'a' to 'e' at 9600 bit/s, one every 2 ms; each lasts about 1.04 ms.
void sendFive(ScriptedEnd& sender) {
  for (int i = 0; i < 5; ++i) sender.send(2 * i * kMillisecond, {static_cast<uint8_t>('a' + i)});
}

TEST(LineCut, CharactersOverlappingACutAreLost) {
  struct Case {
    const char* name;
    Time cut, restore;  // restore kNever: not restored
    std::string received;
  };
  // In the first case b runs from 2 to about 3.04 ms and d from 6 to about 7.04 ms, so the cut
  // from 2.5 to 6.5 ms clips both and covers c; only a and e survive.
  const Case cases[] = {
      {"cut during b, restored during d", 2500 * kMicrosecond, 6500 * kMicrosecond, "ae"},
      {"cut and restored between a and b", 1500 * kMicrosecond, 1900 * kMicrosecond, "abcde"},
      {"cut during c, never restored", 5000 * kMicrosecond, kNever, "ab"},
  };
  for (const Case& c : cases) {
    // Announced first, the cut keeps lost characters from being delivered at all; announced last,
    // it has to withdraw deliveries already made. Both orders must end the same.
    for (bool announcedFirst : {true, false}) {
      SCOPED_TRACE(::testing::Message() << c.name
                                        << (announcedFirst ? ", cut announced first" : ", characters sent first"));
      ScriptedEnd sender({12}), receiver({12});
      NullModemLine line(sender, receiver);
      auto announce = [&] {
        line.cut(c.cut);
        if (c.restore != kNever) line.restore(c.restore);
      };
      if (announcedFirst) announce();
      sendFive(sender);
      if (!announcedFirst) announce();
      EXPECT_EQ(dataOf(receiver.received), c.received);
      EXPECT_EQ(line.sentBy(0).size(), 5u) << "the sender still sent everything";
      for (const SerialChar& sent : line.sentBy(0)) {
        const bool lost = c.received.find(static_cast<char>(sent.data)) == std::string::npos;
        // A character is lost at the cut if already under way, otherwise at its own start: 2.5 ms
        // for b, 4 ms for c in the first case.
        EXPECT_EQ(line.cutLossAt(0, sent), lost ? std::max(sent.start, c.cut) : kNever)
            << static_cast<char>(sent.data) << " is marked as the cut took it or not";
      }
    }
  }
}

// Two cuts of one line, the second inside the first: the end of the inner
// one leaves the line cut until the outer one ends.
TEST(LineCut, OverlappingCutsHoldTheLineUntilTheLastRestore) {
  ScriptedEnd sender({12}), receiver({12});
  NullModemLine line(sender, receiver);
  sendFive(sender);
  line.cut(1500 * kMicrosecond);
  line.cut(2500 * kMicrosecond);
  line.restore(4500 * kMicrosecond);
  EXPECT_EQ(dataOf(receiver.received), "a") << "still cut after the inner restore";
  line.restore(6500 * kMicrosecond);
  EXPECT_EQ(dataOf(receiver.received), "ae");
}

TEST(LineCut, ACutWithdrawsWhatAReceiverWasToldIsComing) {
  using namespace uart;
  ScriptedEnd sender({12});
  Uart16550 receiver;
  receiver.write(kLcr, 0x80, 0);
  receiver.write(kRbrThrDll, 12, 0);
  receiver.write(kLcr, 0x03, 0);
  receiver.write(kIirFcr, 0x07, 0);
  NullModemLine line(sender, receiver);
  sendFive(sender);

  const Time t = 1500 * kMicrosecond;
  // Reading a empties the receiver, so the next change in the line status is the arrival of b, at
  // about 3.04 ms.
  EXPECT_EQ(receiver.read(kRbrThrDll, t), 'a');
  const Forecast before = receiver.peek(kLsr, t);
  EXPECT_NEAR(static_cast<double>(before.until), 2e6 + 10 * bitNs(12), 1.0) << "b is coming";

  line.cut(2500 * kMicrosecond);
  line.restore(6500 * kMicrosecond);
  const Forecast after = receiver.peek(kLsr, t);
  EXPECT_EQ(after.value, before.value);
  // The cut also takes c and d, so the forecast made at the same `t` now reaches to the end of e,
  // about 9.04 ms.
  EXPECT_NEAR(static_cast<double>(after.until), 8e6 + 10 * bitNs(12), 1.0) << "only e is coming";
  EXPECT_EQ(receiver.read(kRbrThrDll, after.until), 'e');
}

}  // namespace
}  // namespace bench
