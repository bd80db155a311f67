// The fast bench against its plain mode: each run of the table made both
// ways, every record of the two the same byte for byte. The runs between
// them drive every program and device, and end by the programs' own means
// or at a time limit (the plain bench does not find a poll that waits for
// ever).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "reference_check.h"

namespace {

// The demo's chip: cell n holds nnnn.
std::string chipImage() {
  std::ifstream in(SUITE_SOURCE_DIR "/demo/chip.txt");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Case {
  const char* name;
  std::vector<std::string> args;
  std::map<std::string, std::string> files;
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class SameAsTheReference : public testing::TestWithParam<Case> {};

TEST_P(SameAsTheReference, InEveryRecord) {
  EXPECT_EQ(testsupport::differenceFromReference(GetParam().args, GetParam().files), "");
}

// cellprog with the chip given, on a key script.
Case cellprog(const char* name, const char* keys) {
  return {name,
          {"--eeprom", "chip.txt", "--keys", "keys.txt", "cellprog"},
          {{"chip.txt", chipImage()}, {"keys.txt", keys}}};
}

// Two programs on a null-modem line, each on its own key script.
Case pair(const char* name, const char* program, const char* keys1, const char* keys2, const char* until) {
  return {name,
          {"--line", "1:1-2:1", "--keys", "1:k1.txt", "--keys", "2:k2.txt", "--until", until, program, program},
          {{"k1.txt", keys1}, {"k2.txt", keys2}}};
}

// lptrecv on a frame script, ended by a key.
Case lptrecv(const char* name, const char* frames, const char* keys) {
  return {
      name, {"--frames", "frames.txt", "--keys", "keys.txt", "lptrecv"}, {{"frames.txt", frames}, {"keys.txt", keys}}};
}

const char* const kPeer = R"(speed=9600 echo-nul
@0.3 "H" @0.38 "e" @0.46 "l" @0.54 "l" @0.62 "o" @1.2 "lost in the first cut" @2.0 "x" @2.08 "y"
@3.8 "a" @3.88 "f" @3.96 "t")";

INSTANTIATE_TEST_SUITE_P(
    Runs, SameAsTheReference,
    testing::Values(
        cellprog("CellprogReadsACell", R"("1" "5" Enter @1 Space Esc)"),
        cellprog("CellprogWritesOnlyOnceEnabled",
                 R"("7" Space "2" "9" Enter "5a3c" Enter @1 Space "6" Space "2" "9" Enter "5a3c" Enter @2 Space
                    "1" "9" Enter @3 Space Esc)"),
        cellprog("CellprogWritesTheWholeChip", R"("3" "c3a5" Enter @1 Space "1" "62" Enter @2 Space Esc)"),
        cellprog("CellprogErasesACellThenAll", R"("4" "5" Enter @1 Space "5" @2 Space "1" "5" Enter @3 Space Esc)"),
        cellprog("CellprogAsksAgainAfterWrongInput", R"("1" "99" Enter "abc" Enter "7" Enter @1 Space "2" "1" Enter
                    "zz" Enter "ff" Enter @2 Space "x")"),
        Case{"CellprogOnABlankChipWaitingForAKey",
             {"--keys", "keys.txt", "cellprog"},
             {{"keys.txt", R"("1" "3" Enter)"}}},
        pair("TwoComchatTypingToEachOther", "comchat", R"("1" Enter "5" Enter @0.2 "hello" @0.5 "again" @0.9 Esc)",
             R"("1" Enter "5" Enter @0.25 "world" @0.55 Enter "x" @1 Esc)", "1.5"),
        pair("TwoComchatAtDifferentSpeeds", "comchat", R"("1" Enter "5" Enter @0.2 "garbled" @0.6 Esc)",
             R"("1" Enter "7" Enter @0.3 "too" @0.7 Esc)", "1"),
        pair("TwoComwatchOnALine", "comwatch", R"("1" Enter "5" Enter @0.5 "ping" @1.5 Esc @1.6 Space)",
             R"("1" Enter "5" Enter @0.7 "pong" @1.7 Esc @1.8 Space)", "2"),
        Case{"ComwatchAgainstAPeerWithTwoCuts",
             {"--peer", "1:1:peer.txt", "--cut", "1:1@0.7-1.9", "--cut", "1:1@2.1-3.6", "--keys", "keys.txt", "--until",
              "5", "comwatch"},
             {{"peer.txt", kPeer}, {"keys.txt", R"("1" Enter "5" Enter @0.4 "typed" @4 Esc @4.2 Space)"}}},
        lptrecv("LptrecvGoodFrames", "high=50us low=50us a5 07 00 ff 80 01 pause=3ms 3c", "@0.05 Enter"),
        lptrecv("LptrecvEveryFrameError",
                "badstart:11 badparity:00 badstop:5a bits:111 3c badparity:3c 5a high=8us low=8us ff pause=1ms 10",
                "@0.2 Enter"),
        lptrecv("LptrecvEndedByTheKeyMidFrame", "high=2ms low=2ms 48 65 6c 6c 6f", "@0.05 Enter"),
        Case{"Kbdset", {"--keys", "keys.txt", "kbdset"}, {{"keys.txt", "@0.5 Enter"}}},
        Case{"KbdsetStoppedAtTheTimeLimit",
             {"--keys", "keys.txt", "--until", "2.5", "kbdset"},
             {{"keys.txt", "@6 Enter"}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
