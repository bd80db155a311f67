// What the records say about bytes a UART never got: lost to a full receive
// FIFO or to a cut of the line, in line-N-K.log and uart-N-K.json alike.
#include <gtest/gtest.h>

#include <cmath>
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
  auto run = testsupport::runBench({"--keys", "keys.txt", "--peer", "1:1:peer.txt", "--until", "0.5", "comchat"},
                                   {{"keys.txt", kCom1At9600 + "@0.1 \"x\""},
                                    {"peer.txt", "@0.105 \"abcdefghijklmnopqrstuvwx\""}});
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
  auto run = testsupport::runBench({"--keys", "keys.txt", "--peer", "1:1:peer.txt", "--cut", "1:1@5.5-20.5",
                                    "--cut", "1:1@10.5-15.5", "--until", "26", "comchat"},
                                   {{"keys.txt", kCom1At9600}, {"peer.txt", peer.str()}});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(receivedRow(run), "abcdeuvwxy");
  const std::vector<Loss> lost = lossesInLog(serialbench::lineBytes(run));
  EXPECT_EQ(bytesOf(lost), "fghijklmnopqrst");
  for (size_t i = 0; i < lost.size(); ++i) EXPECT_EQ(lost[i], (Loss{(6.0 + i) * 1e6, lost[i].byte, "cut"}));
  EXPECT_EQ(lossesInRecord(run), lost);
}

}  // namespace
