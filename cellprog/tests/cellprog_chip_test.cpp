// cellprog with a 93C46 on the bench (--eeprom): words read from the chip,
// writes that land in it, and instructions the chip refuses after key 7.
// Skipped while the bench has no chip to offer.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cellprog_run.h"
#include "shell_command.h"

namespace {

using namespace cellprog_test;
using Image = std::array<uint16_t, 64>;

// Cells 3, 5 and 9 hold words the tests read; the others a pattern of their own.
const Image kLoaded = [] {
  Image image;
  // The step of 0x0111 gives each cell its own word, so a read from the wrong cell shows. Cell 62
  // gets 0x1000 + 62 * 0x0111 = 0x521e, the word the Cell62 case expects.
  for (int cell = 0; cell < 64; ++cell) image[cell] = static_cast<uint16_t>(0x1000 + cell * 0x0111);
  image[3] = 0x00ab;
  image[5] = 0x1235;
  image[9] = 0x8001;
  return image;
}();

// Eight words to a row, each as four hex digits. A word takes at most six of the eight bytes: the
// digits, the separator and the terminating zero.
std::string imageText(const Image& image) {
  std::string text;
  for (int cell = 0; cell < 64; ++cell) {
    char word[8];
    std::snprintf(word, sizeof word, "%04x%c", image[cell], cell % 8 == 7 ? '\n' : ' ');
    text += word;
  }
  return text;
}

// Splits on whitespace alone, so the row layout does not matter. Too few words throw, so a short
// file cannot pass as cells holding 0.
Image parseImage(const std::string& text) {
  Image image{};
  std::istringstream in(text);
  for (uint16_t& word : image) {
    std::string digits;
    if (!(in >> digits)) throw std::runtime_error("eeprom.txt has fewer than 64 words");
    word = static_cast<uint16_t>(std::stoul(digits, nullptr, 16));
  }
  return image;
}

struct LogLine {
  std::string name, address, data, outcome, reason;
};

// Each log line is split by position. The leading time is read only to step over it, and fields
// absent from the end of a line stay empty.
std::vector<LogLine> chipLog(const CellprogRun& run) {
  std::vector<LogLine> lines;
  std::istringstream in(run.bench.file("eeprom.log"));
  for (std::string text; std::getline(in, text);) {
    std::istringstream fields(text);
    std::string time;
    LogLine line;
    fields >> time >> line.name >> line.address >> line.data >> line.outcome >> line.reason;
    lines.push_back(line);
  }
  return lines;
}

// Searches the bench's own help text for the option, so these tests start running once the bench
// lists it.
bool benchHasChip() {
  std::string help = testsupport::runCommand(testsupport::builtProgram("pcbench") + " --help").output;
  return help.find("--eeprom") != std::string::npos;
}

class Chip : public testing::Test {
 protected:
  static void SetUpTestSuite() { hasChip = benchHasChip(); }
  // Skipping in SetUp keeps the test body from running, so no session is started with an option
  // the bench lacks.
  void SetUp() override {
    if (!hasChip) GTEST_SKIP() << "pcbench has no --eeprom yet";
  }
  // Every run loads kLoaded afresh, so no test sees cells changed by another. The file name must
  // match the option's argument.
  static CellprogRun runWithChip(const std::string& keys) {
    return runCellprog(keys, {"--eeprom", "cells.txt"}, {{"cells.txt", imageText(kLoaded)}});
  }
  static bool hasChip;
};

bool Chip::hasChip = false;

struct ReadCase {
  const char* name;
  const char* address;
  const char* printed;
  friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

class ChipRead : public Chip, public testing::WithParamInterface<ReadCase> {};

// Row index 4 is the fifth line: heading, prompt, typed address, a blank line, then the result.
// The closing message is left unanswered, because a key there would redraw the menu over it. The
// image check shows that READ changes no cell.
TEST_P(ChipRead, PrintsTheCellAsFourHexDigits) {
  CellprogRun run = runWithChip(std::string(R"("1" ")") + GetParam().address + "\" Enter");
  EXPECT_EQ(run.screen[4], std::string("Данные по указанному адресу->") + GetParam().printed);
  EXPECT_EQ(parseImage(run.bench.file("eeprom.txt")), kLoaded);
}

INSTANTIATE_TEST_SUITE_P(Cells, ChipRead,
                         testing::Values(ReadCase{"Bits15And0", "9", "8001"}, ReadCase{"OddWord", "5", "1235"},
                                         ReadCase{"LeadingZeros", "3", "00ab"}, ReadCase{"Cell62", "62", "521e"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Space answers the closing message; without it the "1" would be swallowed as that answer.
// readCell clears data first, so the 5a3c on screen comes from the chip and not from the word
// typed earlier.
TEST_F(Chip, WriteThenReadGivesTheWordBack) {
  CellprogRun run = runWithChip(R"("2" "9" Enter "5a3c" Enter @2 Space "1" "9" Enter)");
  EXPECT_EQ(run.screen[4], "Данные по указанному адресу->5a3c");
  Image expected = kLoaded;
  expected[9] = 0x5a3c;
  EXPECT_EQ(parseImage(run.bench.file("eeprom.txt")), expected);
}

// change turns a copy of kLoaded into the expected image, so cells it leaves alone are checked for
// staying intact.
struct ChangeCase {
  const char* name;
  const char* keys;
  std::function<void(Image&)> change;
  friend void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }
};

class ChipContents : public Chip, public testing::WithParamInterface<ChangeCase> {};

TEST_P(ChipContents, EndAsTheInstructionsLeaveThem) {
  CellprogRun run = runWithChip(GetParam().keys);
  Image expected = kLoaded;
  GetParam().change(expected);
  EXPECT_EQ(parseImage(run.bench.file("eeprom.txt")), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ChipContents,
    testing::Values(ChangeCase{"Erase", R"("4" "5" Enter)", [](Image& i) { i[5] = 0xffff; }},
                    ChangeCase{"Wral", R"("3" "c3a5" Enter)", [](Image& i) { i.fill(0xc3a5); }},
                    ChangeCase{"WralReachesCell63", R"("3" "1" Enter @2 Space "2" "62" Enter "2" Enter)",
                               [](Image& i) {
                                 // The address question stops at 62, so only WRAL can reach cell
                                 // 63. Addresses 62 and 63 differ in bit 0 alone, and the later
                                 // WRITE must change just the first.
                                 i.fill(0x0001);
                                 i[62] = 0x0002;
                               }},
                    ChangeCase{"Eral", R"("5")", [](Image& i) { i.fill(0xffff); }},
                    ChangeCase{"WriteAfterKey7AndKey6", R"("7" Space "6" Space "2" "1" Enter "abcd" Enter)",
                               [](Image& i) { i[1] = 0xabcd; }}),
    [](const auto& info) { return std::string(info.param.name); });

// Key 7 sends EWDS: the chip then refuses WRITE, ERASE, WRAL and ERAL,
// which cellprog still sends and reports as done.
TEST_F(Chip, IgnoresWritingAfterKey7) {
  CellprogRun run = runWithChip(
      R"("7" Space "2" "4" Enter "1234" Enter @2 Space "4" "5" Enter @4 Space "3" "77" Enter @6 Space "5" @8 Space)");
  // An unchanged image would also result if nothing had been sent, so the log must show that each
  // instruction arrived and was refused.
  EXPECT_EQ(parseImage(run.bench.file("eeprom.txt")), kLoaded);
  std::vector<LogLine> log = chipLog(run);
  // Six entries: the EWEN sent at start-up, the EWDS of key 7 and the four refused instructions.
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[0].name, "EWEN");
  EXPECT_EQ(log[0].outcome, "done");
  EXPECT_EQ(log[1].name, "EWDS");
  const char* const kRefused[] = {"WRITE", "ERASE", "WRAL", "ERAL"};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(log[2 + k].name, kRefused[k]);
    EXPECT_EQ(log[2 + k].outcome, "ignored");
    EXPECT_EQ(log[2 + k].reason, "writing-disabled");
  }
  EXPECT_EQ(log[2].address, "0x04");
  EXPECT_EQ(log[2].data, "0x1234");
}

}  // namespace
