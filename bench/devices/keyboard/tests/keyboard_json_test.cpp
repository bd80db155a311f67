// keyboard.json: read back with a JSON parser, so its syntax is checked too.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "keyboard_test_support.h"

namespace bench {
namespace {

using nlohmann::json;
using testing::kTestTiming;
using testing::writeBytes;

TEST(KeyboardJson, RecordsBytesAnswersMisuseAndFinalState) {
  KeyboardController kbc(kTestTiming);
  // These four go out at 0, 1, 2 and 3 s.
  writeBytes(kbc, {0xF3, 0x64, 0xED, 0x01});
  kbc.write(KeyboardController::kDataPort, 0xF4, 4 * kSecond);
  // The F4 is not taken until 4.001 s, so this byte finds the input buffer full and never reaches
  // the keyboard.
  kbc.write(KeyboardController::kDataPort, 0xF5, 4 * kSecond + 250 * kMicrosecond);  // lost
  // Goes to the controller, so it adds nothing to the keyboard's "received" and "replies", which
  // stay at five each.
  kbc.write(KeyboardController::kStatusPort, 0xAA, 5 * kSecond);

  std::string text = kbc.toJson();
  // Malformed text makes the parser throw, which fails the test.
  json j = json::parse(text);

  ASSERT_EQ(j["received"].size(), 5u);
  EXPECT_EQ(j["received"][1]["byte"], "64");
  // Written at 1 s and taken 1 ms later.
  EXPECT_DOUBLE_EQ(j["received"][1]["time"].get<double>(), 1.001);
  ASSERT_EQ(j["replies"].size(), 5u);
  EXPECT_EQ(j["replies"][3]["byte"], "fa");
  // Written at 3 s, taken after 1 ms, answered after 2 ms more.
  EXPECT_DOUBLE_EQ(j["replies"][3]["time"].get<double>(), 3.003);

  ASSERT_EQ(j["misuse"].size(), 1u);
  EXPECT_DOUBLE_EQ(j["misuse"][0]["time"].get<double>(), 4.00025);
  EXPECT_EQ(j["misuse"][0]["port"], "60");
  EXPECT_EQ(j["misuse"][0]["byte"], "f5");
  EXPECT_NE(j["misuse"][0]["what"].get<std::string>().find("lost"), std::string::npos);

  EXPECT_EQ(j["controller_received"][0]["port"], "64");
  EXPECT_EQ(j["controller_received"][0]["byte"], "aa");
  EXPECT_EQ(j["controller_replies"][0]["byte"], "55");

  EXPECT_EQ(j["typematic"]["delay_ms"], 1000);
  EXPECT_DOUBLE_EQ(j["typematic"]["rate_cps"].get<double>(), 20.0);
  // The parsed number would equal 20 either way, so the decimal can only be checked in the text.
  EXPECT_NE(text.find("\"rate_cps\": 20.0"), std::string::npos);  // one decimal, also when whole
  // Nested pairs that start with a string become an object here, and its comparison does not
  // depend on the order of the keys.
  EXPECT_EQ(j["lights"], (json{{"scroll_lock", true}, {"num_lock", false}, {"caps_lock", false}}));
  EXPECT_EQ(j["scanning"], true);
}

TEST(KeyboardJson, UntouchedKeyboardShowsItsDefaults) {
  KeyboardController kbc(kTestTiming);
  std::string text = kbc.toJson();
  json j = json::parse(text);
  EXPECT_TRUE(j["received"].empty());
  EXPECT_TRUE(j["misuse"].empty());
  EXPECT_EQ(j["typematic"]["delay_ms"], 500);
  // Nothing has been written, so this is the default rate of 109 tenths.
  EXPECT_NE(text.find("\"rate_cps\": 10.9"), std::string::npos);
  EXPECT_EQ(j["lights"], (json{{"scroll_lock", false}, {"num_lock", false}, {"caps_lock", false}}));
  EXPECT_EQ(j["command_byte"], "45");
}

}  // namespace
}  // namespace bench
