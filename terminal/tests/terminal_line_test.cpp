// comchat and comwatch with UARTs and serial lines: a scripted peer or a
// second terminal on COM1, both ends at 9600 bits per second (a byte takes
// about 1 ms on the line, PutChar about 50 ms).
#include <gtest/gtest.h>

#include "serial_bench.h"
#include "terminal_bench.h"

namespace {

using namespace terminalbench;
using serialbench::bytesFrom;
using serialbench::lineBytes;
using serialbench::portAccesses;

const std::string kNullModem = "1:1-2:1";

class Comchat : public serialbench::SerialLineTest {
 protected:
  // comchat on COM1 with a scripted peer; the loop's keys follow the dialogue.
  static testsupport::BenchRun withPeer(const std::string& peer, const std::string& keys, const std::string& until) {
    return runTerminals({{"comchat", kCom1At9600 + keys}}, {"--peer", "1:1:peer.txt", "--until", until},
                        {{"peer.txt", peer}});
  }
};

TEST_F(Comchat, FirstReceivedByteShowsOnRow16) {
  auto run = withPeer("@0.1 \"Q\"", "", "0.3");
  ASSERT_EQ(run.status, 0) << run.errors;
  auto rows = screenRows(run);
  EXPECT_EQ(rows[14], "");
  EXPECT_EQ(rows[15], "Q");
  EXPECT_EQ(rows[2], "");
}

TEST_F(Comchat, ReceivedCarriageReturnGoesBackWithoutALineFeed) {
  auto run = withPeer("@0.1 \"xy\" 0x0d \"z\"", "", "0.3");
  ASSERT_EQ(run.status, 0) << run.errors;
  auto rows = screenRows(run);
  EXPECT_EQ(rows[15], "zy");
  EXPECT_EQ(rows[16], "");
}

TEST_F(Comchat, TypedBytesGoOutAlone50MsApart) {
  auto run = runTerminals({{"comchat", kCom1At9600 + "@0.1 \"ab\" Enter"}}, {"--until", "0.4"});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(screenRows(run)[2], "ab");
  EXPECT_EQ(run.program()["cursor"], (std::vector<int>{1, 4}));
  // A 16550 reads modem control bit 5 as 0: every byte waits the full 50
  // polls, and the loop takes the next key only after it.
  auto log = portAccesses(run);
  std::string sent;
  double previous = 0;
  for (size_t write : serialbench::writesTo(log, 0x3f8)) {
    if (write < 7) continue;
    sent += static_cast<char>(log[write].value);
    ASSERT_TRUE(serialbench::pacedWrite(log, write, 0x3f8));
    ASSERT_FALSE(log[write - 1].value & 0x20);
    EXPECT_GE(log[write].time - log[write - 50].time, 50000);
    if (previous != 0) {
      EXPECT_GE(log[write].time - previous, 50000);
      EXPECT_LT(log[write].time - previous, 51000);
    }
    previous = log[write].time;
  }
  EXPECT_EQ(sent, "ab\r");
}

// The ten bytes arrive while the loop sits in PutChar for 'a'; the visit
// after it shows all of them before the key 'b', typed meanwhile, is taken.
TEST_F(Comchat, TenReadyBytesShowInOneVisit) {
  auto run = withPeer("@0.11 \"0123456789\"", "@0.1 \"a\" @0.12 \"b\"", "0.4");
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(screenRows(run)[15], "0123456789");
  auto log = portAccesses(run);
  size_t lastDigit = 0, keyB = 0;
  for (size_t i = 0; i < log.size(); ++i) {
    if (log[i].read && log[i].port == 0x3f8 && log[i].value == '9') lastDigit = i;
    if (!log[i].read && log[i].port == 0x3f8 && log[i].value == 'b') keyB = i;
  }
  ASSERT_NE(lastDigit, 0u);
  ASSERT_NE(keyB, 0u);
  EXPECT_LT(lastDigit, keyB);
}

TEST_F(Comchat, EachAreaScrollsAlone) {
  std::string keys = "@0.1", peer;
  for (char c = 'A'; c <= 'L'; ++c) {
    keys += std::string(" \"") + c + "\"" + (c < 'L' ? " Enter" : "");
    peer += "@" + std::to_string(0.1 * (c - 'A' + 1)) + " \"" + c + "\"" + (c < 'L' ? " 0x0d 0x0a " : "");
  }
  auto run = withPeer(peer, keys, "2");
  ASSERT_EQ(run.status, 0) << run.errors;
  auto rows = screenRows(run);
  EXPECT_EQ(rows[0], "COM1 speed 9600");
  EXPECT_EQ(rows[1], "          Отправка");
  for (int row = 3; row <= 12; ++row) EXPECT_EQ(rows[row - 1], std::string(1, 'C' + row - 3)) << "row " << row;
  EXPECT_EQ(rows[12], "");
  EXPECT_EQ(rows[13], "          Прием");
  for (int row = 15; row <= 25; ++row) EXPECT_EQ(rows[row - 1], std::string(1, 'B' + row - 15)) << "row " << row;
}

TEST_F(Comchat, EscLeavesHeaderHeadingsAndReceiveArea) {
  auto run = withPeer("@0.1 \"hello\"", "@0.2 \"ab\" @0.4 Esc @0.5 \"q\"", "1");
  ASSERT_EQ(run.status, 0) << run.errors;
  auto program = run.program();
  EXPECT_EQ(program["how"], "exit");
  EXPECT_EQ(program["status"], 0);
  auto rows = screenRows(run);
  EXPECT_EQ(rows[0], "COM1 speed 9600");
  EXPECT_EQ(rows[2], kExitPrompt);
  for (int row = 4; row <= 13; ++row) EXPECT_EQ(rows[row - 1], "") << "row " << row;
  EXPECT_EQ(rows[13], "          Прием");
  EXPECT_EQ(rows[15], "hello");
  EXPECT_EQ(bytesFrom(lineBytes(run), "1:1"), "ab");
}

// The FIFO keeps 16 bytes while the loop waits in PutChar; the rest of the
// burst is lost, and what comes later is received as usual.
TEST_F(Comchat, FloodDuringAKeysPauseLosesOnlyTheExcess) {
  auto run = withPeer("@0.505 \"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123\" @0.8 \"!\"", "@0.5 \"k\"", "1");
  ASSERT_EQ(run.status, 0) << run.errors;
  auto rows = screenRows(run);
  EXPECT_EQ(rows[2], "k");
  EXPECT_EQ(rows[15], "ABCDEFGHIJKLMNOP!");
}

TEST_F(Comchat, TwoTerminalsTalkBothWays) {
  auto run = runTerminals({{"comchat", kCom1At9600 + "@0.1 \"hello\""}, {"comchat", kCom1At9600 + "@0.2 \"world\""}},
                          {"--line", kNullModem, "--until", "1"});
  ASSERT_EQ(run.status, 0) << run.errors;
  auto first = screenRows(run, 1), second = screenRows(run, 2);
  EXPECT_EQ(first[2], "hello");
  EXPECT_EQ(first[15], "world");
  EXPECT_EQ(second[2], "world");
  EXPECT_EQ(second[15], "hello");
}

class Comwatch : public serialbench::SerialLineTest {
 protected:
  // comwatch alone: its UART sends into nothing and hears nothing.
  static testsupport::BenchRun onSilentLine(const std::string& keys, const std::string& until) {
    return runTerminals({{"comwatch", kCom1At9600 + keys}}, {"--until", until});
  }
  static testsupport::BenchRun withPeer(const std::string& peer, const std::string& keys, const std::string& until,
                                        std::vector<std::string> options = {}) {
    options.insert(options.end(), {"--peer", "1:1:peer.txt", "--until", until});
    return runTerminals({{"comwatch", kCom1At9600 + keys}}, options, {{"peer.txt", peer}});
  }
};

TEST_F(Comwatch, TwoIdleTerminalsKeepNulsGoingWithoutShowingThem) {
  auto run =
      runTerminals({{"comwatch", kCom1At9600}, {"comwatch", kCom1At9600}}, {"--line", kNullModem, "--until", "3"});
  ASSERT_EQ(run.status, 0) << run.errors;
  for (int program : {1, 2}) {
    auto rows = screenRows(run, program);
    for (int row = 3; row <= 13; ++row) EXPECT_EQ(rows[row - 1], "") << "program " << program << " row " << row;
    for (int row = 15; row <= 25; ++row) EXPECT_EQ(rows[row - 1], "") << "program " << program << " row " << row;
  }
  auto line = lineBytes(run);
  for (const auto& b : line) EXPECT_EQ(b.value, 0) << "from " << b.from << " at " << b.start;
  EXPECT_GE(bytesFrom(line, "1:1").size(), 50u);
  EXPECT_GE(bytesFrom(line, "2:1").size(), 50u);
}

// Twenty probes of about 50 ms each without a NUL after them: the message
// comes on the next idle pass, just after one second.
TEST_F(Comwatch, SilentLineReportsAfterTwentyProbes) {
  for (auto [until, messages] : {std::pair{"0.98", 0}, std::pair{"1.03", 1}}) {
    auto run = onSilentLine("", until);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(rowsShowing(screenRows(run), kLinkLost), messages) << "until " << until;
  }
}

// The message is printed at the typing position; its line end moves the
// cursor to the next row, where a key typed during the outage is echoed.
TEST_F(Comwatch, SilentLineReportsOnceAndProbesAllAlong) {
  auto run = onSilentLine("@1.5 \"k\"", "5");
  ASSERT_EQ(run.status, 0) << run.errors;
  auto rows = screenRows(run);
  EXPECT_EQ(rows[2], kLinkLost);
  EXPECT_EQ(rows[3], "k");
  EXPECT_EQ(rowsShowing(rows, kLinkLost), 1);
  auto log = portAccesses(run);
  std::vector<double> probes;
  std::string keys;
  for (size_t write : serialbench::writesTo(log, 0x3f8)) {
    if (write < 7) continue;
    if (log[write].value == 0) probes.push_back(log[write].time);
    else keys += static_cast<char>(log[write].value);
  }
  EXPECT_EQ(keys, "k");
  ASSERT_GE(probes.size(), 90u);
  for (size_t i = 1; i < probes.size(); ++i) {
    const double gap = probes[i] - probes[i - 1];
    if (gap > 100000) continue;  // the key's pass sits between these two
    EXPECT_GE(gap, 50000) << "probe " << i;
    EXPECT_LT(gap, 51000) << "probe " << i;
  }
}

// The peer answers each probe, so each answer is taken by the read right
// after the next probe; the two bytes it sends after each restoration put a
// byte at the top of the loop, which allows the message again.
TEST_F(Comwatch, OneMessagePerCut) {
  auto run = withPeer("echo-nul @3.5 \"ab\" @7.5 \"cd\"", "", "9", {"--cut", "1:1@1-3", "--cut", "1:1@5-7"});
  ASSERT_EQ(run.status, 0) << run.errors;
  auto rows = screenRows(run);
  EXPECT_EQ(rows[2], kLinkLost);
  EXPECT_EQ(rows[3], kLinkLost);
  EXPECT_EQ(rowsShowing(rows, kLinkLost), 2);
  EXPECT_NE(rows[15].find("ab"), std::string::npos) << rows[15];
  EXPECT_NE(rows[15].find("cd"), std::string::npos) << rows[15];
}

// Two idle comwatch take every NUL with the read right after a probe, never
// at the top of the loop: the answered probe ends the outage, so each cut
// gets its message on both sides. A line that never answers gets one.
TEST_F(Comwatch, AnsweredProbeEndsTheOutage) {
  auto run = runTerminals({{"comwatch", kCom1At9600}, {"comwatch", kCom1At9600}},
                          {"--line", kNullModem, "--cut", "1:1@2-4", "--cut", "1:1@6-8", "--until", "10"});
  ASSERT_EQ(run.status, 0) << run.errors;
  for (int program : {1, 2}) EXPECT_EQ(rowsShowing(screenRows(run, program), kLinkLost), 2) << "program " << program;

  auto silent = withPeer("", "", "10");
  ASSERT_EQ(silent.status, 0) << silent.errors;
  EXPECT_EQ(rowsShowing(screenRows(silent), kLinkLost), 1);
}

TEST_F(Comwatch, LinkedTerminalStaysQuiet) {
  auto run = withPeer("echo-nul", "", "5");
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(rowsShowing(screenRows(run), kLinkLost), 0);
}

// A byte other than NUL found right after a probe is shown, not dropped, and
// still counts as a missed probe, leaving the outage reported: one message,
// on time, however many such bytes come.
TEST_F(Comwatch, ByteFoundAfterAProbeIsShownAndCountsAsAMiss) {
  for (auto [until, shown] : {std::pair{"1.1", "A"}, std::pair{"3", "ABC"}}) {
    auto run = withPeer("@0.5 \"A\" @1.5 \"B\" @2.5 \"C\"", "", until);
    ASSERT_EQ(run.status, 0) << run.errors;
    auto rows = screenRows(run);
    EXPECT_EQ(rows[15], shown) << "until " << until;
    EXPECT_EQ(rowsShowing(rows, kLinkLost), 1) << "until " << until;
  }
}

// The probe at 0.55 s finds A; the NUL behind it is taken at the top of the
// loop and answered, a pass without a probe, so the twentieth probe and the
// message come one pass later than on a silent line.
TEST_F(Comwatch, NulAtTheTopOfTheLoopIsAnsweredOnceAndNotShown) {
  for (auto [until, messages] : {std::pair{"1.03", 0}, std::pair{"1.08", 1}}) {
    auto run = withPeer("@0.5 \"A\" 0x00 \"B\"", "", until);
    ASSERT_EQ(run.status, 0) << run.errors;
    auto rows = screenRows(run);
    EXPECT_EQ(rows[15], "AB") << "until " << until;
    EXPECT_EQ(rowsShowing(rows, kLinkLost), messages) << "until " << until;
    if (messages == 1) {
      EXPECT_EQ(bytesFrom(lineBytes(run), "1:1"), std::string(21, '\0'));  // 20 probes, 1 answer
    }
  }
}

// comchat never sends NUL: every idle pass of comwatch misses, whatever it
// receives in between, and everything typed on comchat is shown.
TEST_F(Comwatch, ComchatPeerTypingStillGivesTheMessageAfterTwentyIdlePasses) {
  const std::string typing = "@0.05 \"abcdefghijklmnopqrstuvwxyz0123\"";
  for (auto [until, messages] : {std::pair{"0.98", 0}, std::pair{"1.1", 1}}) {
    auto run = runTerminals({{"comwatch", kCom1At9600}, {"comchat", kCom1At9600 + typing}},
                            {"--line", kNullModem, "--until", until});
    ASSERT_EQ(run.status, 0) << run.errors;
    auto rows = screenRows(run, 1);
    EXPECT_EQ(rowsShowing(rows, kLinkLost), messages) << "until " << until;
    EXPECT_EQ(rows[15].substr(0, 15), "abcdefghijklmno") << "until " << until;
  }
}

}  // namespace
