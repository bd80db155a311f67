// kbdset on the bench: what reaches the keyboard and when.
#include <gtest/gtest.h>

#include "bench_harness.h"

namespace {

using testsupport::runBench;

TEST(Kbdset, WritesTheFourBytesOneSecondApartAndReadsNoPort) {
  auto run = runBench({"--keys", "keys.txt", "kbdset"}, {{"keys.txt", "@0.5 Enter"}});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.portLog(), (std::vector<std::string>{"0 1 out 60 f3", "1000001 1 out 60 64", "2000002 1 out 60 ed",
                                                     "3000003 1 out 60 1"}));
  auto program = run.program();
  EXPECT_EQ(program["how"], "return");
  EXPECT_EQ(program["status"], 0);
  for (const auto& row : program["screen"]) EXPECT_EQ(row, "");
}

// The early key, pressed at 0.5 s, stays queued until getch, so the run ends after four 1 s pauses
// and four 1 us writes: 4.000004 s. The late key shows that getch really blocks, until 6 s.
TEST(Kbdset, WaitsForTheKeyOnlyAfterTheFourthPause) {
  auto early = runBench({"--keys", "keys.txt", "kbdset"}, {{"keys.txt", "@0.5 Enter"}});
  auto late = runBench({"--keys", "keys.txt", "kbdset"}, {{"keys.txt", "@6 Enter"}});
  ASSERT_EQ(early.status, 0) << early.errors;
  EXPECT_DOUBLE_EQ(early.program()["time"].get<double>(), 4.000004);
  EXPECT_DOUBLE_EQ(late.program()["time"].get<double>(), 6.0);
}

TEST(Kbdset, LeavesTheKeyboardWithItsNewTypematicSettingsAndLights) {
  auto run = runBench({"--keys", "keys.txt", "kbdset"}, {{"keys.txt", "@0.5 Enter"}});
  ASSERT_EQ(run.status, 0) << run.errors;
  auto keyboard = nlohmann::json::parse(run.file("keyboard.json"));
  std::vector<std::string> received, replies;
  for (const auto& b : keyboard["received"]) received.push_back(b["byte"]);
  for (const auto& b : keyboard["replies"]) replies.push_back(b["byte"]);
  EXPECT_EQ(received, (std::vector<std::string>{"f3", "64", "ed", "01"}));
  // The keyboard acknowledges command and data bytes alike with 0xFA, so four bytes bring four
  // replies.
  EXPECT_EQ(replies, (std::vector<std::string>{"fa", "fa", "fa", "fa"}));
  // Follows from 0x64: bits 5 and 6 hold 3, giving (3 + 1) * 250 = 1000 ms, and the low five bits
  // hold 4, giving a period of (8 + 4) * 4.17 ms, about 50 ms or 20 characters per second.
  EXPECT_EQ(keyboard["typematic"]["delay_ms"], 1000);
  EXPECT_DOUBLE_EQ(keyboard["typematic"]["rate_cps"].get<double>(), 20.0);
  EXPECT_EQ(keyboard["lights"]["scroll_lock"], true);
  EXPECT_EQ(keyboard["lights"]["num_lock"], false);
  EXPECT_EQ(keyboard["lights"]["caps_lock"], false);
  EXPECT_TRUE(keyboard["misuse"].empty());
}

}  // namespace
