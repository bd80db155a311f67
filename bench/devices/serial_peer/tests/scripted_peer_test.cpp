#include <gtest/gtest.h>

#include <vector>

#include "devices/serial_peer/scripted_peer.h"

namespace bench {
namespace {

// The line as the peer drives it, with the time each call came at.
struct Line final : SerialOutput {
  Time now = 0;
  std::vector<SerialChar> chars;
  void send(const SerialChar& c) override {
    EXPECT_GE(c.start, now) << "a character reached the line after it started";
    chars.push_back(c);
  }
  void unsend(Time t) override {
    std::erase_if(chars, [t](const SerialChar& c) { return c.start > t; });
  }
  void setBreak(Time, bool) override {}
  void receiveFormatChanged(Time) override {}
};

// A burst of 30 bytes at 9600 bit/s from 0, released 10 ms at a time; a
// NUL arriving in the middle of it is answered once the burst is through,
// and the bytes stay back to back.
TEST(ScriptedPeer, AnAnswerWaitsBehindTheBurstReleasedWindowByWindow) {
  PeerScript script;
  script.echoNul = true;
  script.sends.push_back({0, 12, std::vector<uint8_t>(30, 'a')});
  ScriptedPeer peer(script);
  Line line;
  peer.attach(&line);
  for (Time window = 0; window < 40 * kMillisecond; window += 10 * kMillisecond) {
    line.now = window;
    peer.release(window + 10 * kMillisecond);
    if (window == 0) peer.deliver({5 * kMillisecond, 0});
  }
  ASSERT_EQ(line.chars.size(), 31u);
  const SerialFormat f{12};
  Time free = 0;
  for (size_t i = 0; i < line.chars.size(); ++i) {
    EXPECT_EQ(line.chars[i], (SerialChar{free, static_cast<uint8_t>(i < 30 ? 'a' : 0), f})) << i;
    free += f.frameTime();
  }
}

// Taking back the NUL takes back its answer; what followed moves up.
TEST(ScriptedPeer, AWithdrawnNulTakesItsAnswerBack) {
  PeerScript script;
  script.echoNul = true;
  script.sends.push_back({2 * kMillisecond, 12, {'x'}});
  ScriptedPeer peer(script);
  Line line;
  peer.attach(&line);
  peer.release(10 * kMillisecond);
  peer.deliver({1900 * kMicrosecond, 0});
  ASSERT_EQ(line.chars.size(), 2u);
  EXPECT_EQ(line.chars[1].start, 1900 * kMicrosecond + SerialFormat{12}.frameTime()) << "x waits for the answer";
  peer.withdrawAfter(1 * kMillisecond);
  ASSERT_EQ(line.chars.size(), 1u);
  EXPECT_EQ(line.chars[0], (SerialChar{2 * kMillisecond, 'x', SerialFormat{12}}));
}

}  // namespace
}  // namespace bench
