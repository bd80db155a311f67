// What the records say about bytes a UART never got: lost to a full receive
// FIFO or to a cut of the line, in line-N-K.log and uart-N-K.json alike.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_harness.h"
#include "serial_bench.h"

namespace {

using serialbench::LineByte;

const std::string kCom1At9600 = "\"1\" Enter \"5\" Enter ";

struct Loss {
  double us;
  char byte;
  std::string by;
  bool operator==(const Loss&) const = default;
  friend void PrintTo(const Loss& l, std::ostream* out) { *out << l.by << " '" << l.byte << "' at " << l.us << " us"; }
};

std::vector<Loss> lossesInLog(const std::vector<LineByte>& bytes) {
  std::vector<Loss> lost;
  for (const LineByte& b : bytes)
    if (!b.lost.empty()) lost.push_back({b.lostAt, static_cast<char>(b.value), b.lost});
  return lost;
}

std::vector<Loss> lossesInRecord(const testsupport::BenchRun& run) {
  std::vector<Loss> lost;
  const nlohmann::json record = nlohmann::json::parse(run.file("uart-1-1.json"));
  for (const auto& l : record["lost"])
    lost.push_back({std::round(l["time"].get<double>() * 1e9) / 1e3,
                    static_cast<char>(std::stoi(l["byte"].get<std::string>(), nullptr, 16)), l["by"]});
  return lost;
}

std::string bytesOf(const std::vector<Loss>& lost) {
  std::string text;
  for (const Loss& l : lost) text += l.byte;
  return text;
}

std::string receivedRow(const testsupport::BenchRun& run) { return run.program()["screen"][15]; }

// comchat spends 50 ms in sending its key; 24 bytes at 9600 bit/s meanwhile
// fill the 16-byte FIFO and the last 8 are lost, each as it arrives.
TEST(SerialRecords, BytesLostToAFullReceiveFifoAreMarked) {
  auto run = testsupport::runBench(
      {"--keys", "keys.txt", "--peer", "1:1:peer.txt", "--until", "0.5", "comchat"},
      {{"keys.txt", kCom1At9600 + "@0.1 \"x\""}, {"peer.txt", "@0.105 \"abcdefghijklmnopqrstuvwx\""}});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(receivedRow(run), "abcdefghijklmnop");
  const std::vector<LineByte> line = serialbench::lineBytes(run);
  const std::vector<Loss> lost = lossesInLog(line);
  EXPECT_EQ(bytesOf(lost), "qrstuvwx");
  for (const LineByte& b : line) {
    if (!b.lost.empty()) {
      EXPECT_DOUBLE_EQ(b.lostAt, b.end) << "lost as it arrived";
    }
  }
  EXPECT_EQ(lossesInRecord(run), lost);
  EXPECT_EQ(nlohmann::json::parse(run.file("uart-1-1.json"))["overruns"], 8);
}

// A byte a second; two cuts, the second inside the first: nothing gets
// through from the first cut to the end of the last.
TEST(SerialRecords, BytesLostToOverlappingCutsAreMarked) {
  std::ostringstream peer;
  for (int i = 1; i <= 25; ++i) peer << '@' << i << " \"" << static_cast<char>('a' + i - 1) << "\"\n";
  auto run = testsupport::runBench({"--keys", "keys.txt", "--peer", "1:1:peer.txt", "--cut", "1:1@5.5-20.5", "--cut",
                                    "1:1@10.5-15.5", "--until", "26", "comchat"},
                                   {{"keys.txt", kCom1At9600}, {"peer.txt", peer.str()}});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(receivedRow(run), "abcdeuvwxy");
  const std::vector<Loss> lost = lossesInLog(serialbench::lineBytes(run));
  EXPECT_EQ(bytesOf(lost), "fghijklmnopqrst");
  for (size_t i = 0; i < lost.size(); ++i) EXPECT_EQ(lost[i], (Loss{(6.0 + i) * 1e6, lost[i].byte, "cut"}));
  EXPECT_EQ(lossesInRecord(run), lost);
}

// A peer timed from the program's set-up waits for its user: comchat
// answers its questions only at 3 s and 4 s, and the peer's line, timed @2
// after @setup, starts 2 s after the write that closes the divisor latch
// (line control without DLAB once a divisor is in), and arrives whole.
TEST(SerialRecords, APeerTimedFromTheSetUpStartsWhenTheProgramHasSetItsUartUp) {
  auto run = testsupport::runBench(
      {"--keys", "keys.txt", "--peer", "1:1:peer.txt", "--until", "8", "comchat"},
      {{"keys.txt", "@3 \"1\" Enter @4 \"5\" Enter"}, {"peer.txt", "speed=9600 @setup @2 \"Hel\" @2.08 \"lo\""}});
  ASSERT_EQ(run.status, 0) << run.errors;
  double setUp = -1;
  bool divisorIn = false, latchOpen = false;
  for (const std::string& line : run.portLog()) {
    std::istringstream in(line);
    std::string direction, port, value;
    double us;
    int program;
    in >> us >> program >> direction >> port >> value;
    const int v = direction == "out" ? std::stoi(value, nullptr, 16) : 0;
    if (direction == "out" && port == "3fb") {
      latchOpen = v & 0x80;
      if (!latchOpen && divisorIn && setUp < 0) setUp = us;
    }
    if (direction == "out" && (port == "3f8" || port == "3f9") && latchOpen && v != 0) divisorIn = true;
  }
  ASSERT_GT(setUp, 3e6);
  const std::vector<LineByte> line = serialbench::lineBytes(run);
  ASSERT_EQ(serialbench::bytesFrom(line, "peer"), "Hello");
  EXPECT_DOUBLE_EQ(line.front().start, setUp + 2e6);
  EXPECT_DOUBLE_EQ(line[3].start, setUp + 2.08e6);
  EXPECT_TRUE(lossesInLog(line).empty());
  EXPECT_EQ(receivedRow(run), "Hello");
}

// The demo peer waits for comwatch's set-up: answered at human speed, at 4
// and 6 s, its lines arrive whole, with no byte lost.
TEST(SerialRecords, TheDemoPeerLosesNothingToAUserWhoAnswersSlowly) {
  std::ifstream demo(SUITE_SOURCE_DIR "/demo/peer.txt");
  const std::string peer((std::istreambuf_iterator<char>(demo)), std::istreambuf_iterator<char>());
  auto run = testsupport::runBench({"--keys", "keys.txt", "--peer", "1:1:peer.txt", "--until", "12", "comwatch"},
                                   {{"keys.txt", "@4 \"1\" Enter @6 \"5\" Enter"}, {"peer.txt", peer}});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(nlohmann::json::parse(run.file("uart-1-1.json"))["overruns"], 0);
  EXPECT_TRUE(lossesInLog(serialbench::lineBytes(run)).empty());
  const std::string screen = run.screenText();
  EXPECT_NE(screen.find("Hello from the peer!"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Still here."), std::string::npos) << screen;
}

}  // namespace
