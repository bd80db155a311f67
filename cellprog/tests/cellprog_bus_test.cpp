// The bus lines that cellprog sets: every instruction's line settings, the
// frame the chip takes from them, and the pacing, read from the port log of
// one session that uses every menu key.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "bus_trace.h"
#include "cellprog_run.h"

namespace {

using namespace cellprog_test;

// Each instruction's keys arrive at an odd second and the closing message is
// answered at the next even one, so [2k+1, 2k+2) holds exactly one instruction.
const char* const kSession = R"(
@1 "1" "5" Enter              # READ 5
@2 Space
@3 "2" "7" Enter "beef" Enter # WRITE 7, 0xbeef
@4 Space
@5 "3" "a55a" Enter           # WRAL 0xa55a, right after a WRITE left SK high
@6 Space
@7 "4" "3" Enter              # ERASE 3
@8 Space
@9 "5"                        # ERAL
@10 Space
@11 "6"                       # EWEN
@12 Space
@13 "7"                       # EWDS
@14 Space
@15 Esc
)";

class Bus : public testing::Test {
 protected:
  static void SetUpTestSuite() { session = new CellprogRun(runCellprog(kSession)); }
  static void TearDownTestSuite() {
    delete session;
    session = nullptr;
  }
  static CellprogRun* session;
};

CellprogRun* Bus::session = nullptr;

// The line settings of each instruction, step by step as its command list gives them.
const std::string kPulse = "SK1 SK0 ";

std::string bitLoop(const std::string& bits) {
  std::string ops;
  for (char bit : bits) ops += std::string("SK0 DI") + bit + " SK1 ";
  return ops;
}

std::string repeat(const std::string& ops, int times) {
  std::string all;
  for (int k = 0; k < times; ++k) all += ops;
  return all;
}

const std::string kStart = "CS1 " + kPulse + "DI1 " + kPulse;
const std::string kOpcode00 = "DI0 " + kPulse + kPulse;

std::string readOps(uint8_t a) {
  return kStart + kPulse + "DI0 " + kPulse + bitLoop(bits6(a)) + "SK0 " + repeat(kPulse, 16) + "DI0 CS0";
}
std::string writeOps(uint8_t a, uint16_t w) {
  return kStart + "DI0 " + kPulse + "DI1 " + kPulse + bitLoop(bits6(a)) + "SK0 " + bitLoop(bits16(w)) + "DI0 CS0";
}
std::string eraseOps(uint8_t a) { return kStart + kPulse + kPulse + bitLoop(bits6(a)) + "SK0 DI0 CS0"; }
std::string wralOps(uint16_t w) {
  return kStart + kOpcode00 + kPulse + "DI1 " + kPulse + "DI0 " + repeat(kPulse, 4) + bitLoop(bits16(w)) +
         "DI0 SK0 CS0";
}
std::string eralOps() {
  return kStart + kOpcode00 + "DI1 " + kPulse + "DI0 " + kPulse + "DI0 " + repeat(kPulse, 4) + "DI0 CS0";
}
std::string enableOps(const std::string& field) { return kStart + kOpcode00 + bitLoop(field) + "SK0 CS0"; }

struct Instruction {
  const char* name;
  double from;        // seconds; the instruction's keys arrive then
  int settings;       // reads of 0x378, each with its write
  std::string ops;    // the line settings, in order
  std::string frame;  // DI at the rising SK edges while CS is high
  uint8_t endLevels;  // CS, SK, DI
  friend void PrintTo(const Instruction& i, std::ostream* os) { *os << i.name; }
};

class EachInstruction : public Bus, public testing::WithParamInterface<Instruction> {};

TEST_P(EachInstruction, SendsItsLineSettingsAndFrame) {
  const Instruction& want = GetParam();
  BusStretch got = stretch(session->ports, want.from, want.from + 0.9);
  EXPECT_EQ(got.reads378, want.settings);
  EXPECT_EQ(got.writes378, want.settings);
  ASSERT_FALSE(got.settings.empty());
  EXPECT_EQ(settingNames(got.settings), namesOnLatch(want.ops, got.settings.front().read));
  EXPECT_EQ(got.risingEdgeBits(), want.frame);
  EXPECT_EQ(got.endLevels(), want.endLevels);
}

// The start-up stretch begins after the 0x18 written at time 0.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Session, EachInstruction,
    testing::Values(
        Instruction{"StartUpEwen", 1e-6, 31, enableOps("110000"), "0" "1" "00" "110000", 0},
        Instruction{"Read5", 1, 64, readOps(5), "0" "1" "10" "000101" + std::string(16, '1'), 0},
        Instruction{"Write7", 3, 81, writeOps(7, 0xbeef), "0" "1" "01" "000111" + bits16(0xbeef), 0x02},
        // SK is still high from the WRITE: the leading pulse makes no edge.
        Instruction{"WralAfterWrite", 5, 76, wralOps(0xa55a), "1" "00" "010000" + bits16(0xa55a), 0},
        Instruction{"Erase3", 7, 31, eraseOps(3), "0" "1" "11" "000011", 0},
        Instruction{"Eral", 9, 28, eralOps(), "0" "1" "00" "100000", 0},
        Instruction{"Ewen", 11, 31, enableOps("110000"), "0" "1" "00" "110000", 0},
        Instruction{"Ewds", 13, 31, enableOps("000000"), "0" "1" "00" "000000", 0}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(Bus, StartsWith0x18OnTheDataRegister) {
  ASSERT_FALSE(session->ports.empty());
  const PortAccess& first = session->ports.front();
  EXPECT_EQ(first.ns, 0);
  EXPECT_TRUE(first.out);
  EXPECT_EQ(first.port, 0x378);
  EXPECT_EQ(first.value, 0x18);
}

TEST_F(Bus, TouchesNothingBetweenAnInstructionAndTheNextKey) {
  for (int second = 2; second <= 14; second += 2)
    EXPECT_TRUE(stretch(session->ports, second, second + 1).accesses.empty()) << "at " << second << " s";
  EXPECT_TRUE(stretch(session->ports, 0.5, 1).accesses.empty());
}

// Each setting writes back the byte it read with only its own line changed:
// bits 3 to 7 go out as they were found.
TEST_F(Bus, EverySettingChangesAtMostItsOwnLine) {
  BusStretch all = stretch(session->ports, 0, 16);
  ASSERT_EQ(all.settings.size(), 31u + 64 + 81 + 76 + 31 + 28 + 31 + 31);
  for (const LineSetting& s : all.settings) {
    const uint8_t changed = s.read ^ s.written;
    EXPECT_TRUE(changed == 0 || changed == 0x01 || changed == 0x02 || changed == 0x04)
        << std::hex << "read " << int(s.read) << " wrote " << int(s.written) << " at " << std::dec << s.ns << " ns";
    EXPECT_EQ(s.written & 0xF8, s.read & 0xF8);
  }
}

// A line holds each level at least 10 ms: after every write of a setting,
// nothing happens on the ports for 10 ms; settings within an instruction
// follow each other at that pace.
TEST_F(Bus, WaitsTenMillisecondsAfterEverySetting) {
  const auto& ports = session->ports;
  int settingWrites = 0;
  for (std::size_t k = 1; k + 1 < ports.size(); ++k) {
    if (!ports[k].out || ports[k].port != 0x378 || ports[k - 1].out || ports[k - 1].port != 0x378) continue;
    ++settingWrites;
    EXPECT_GE(ports[k + 1].ns - ports[k].ns, 10'000'000) << "after the write at " << ports[k].ns << " ns";
  }
  EXPECT_EQ(settingWrites, 31 + 64 + 81 + 76 + 31 + 28 + 31 + 31 - 1);  // the last has no access after it
  for (const BusStretch& instruction : instructions(ports)) {
    for (std::size_t k = 1; k < instruction.settings.size(); ++k) {
      const int64_t gap = instruction.settings[k].ns - instruction.settings[k - 1].ns;
      EXPECT_GE(gap, 10'000'000);
      EXPECT_LT(gap, 10'100'000);
    }
  }
}

// DO is read only by READ: once per data bit, 10 ms after the clock fell.
TEST_F(Bus, SamplesDoOnlyInReadTenMillisecondsAfterEachFallingEdge) {
  EXPECT_EQ(stretch(session->ports, 0, 16).statusReads, 16);
  BusStretch read = stretch(session->ports, 1, 2);
  ASSERT_EQ(read.statusReads, 16);
  const auto& a = read.accesses;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (a[k].port != 0x379) continue;
    ASSERT_GE(k, 2u);
    EXPECT_TRUE(a[k - 1].out && a[k - 2].port == 0x378 && (a[k - 2].value & 0x02) && !(a[k - 1].value & 0x02))
        << "the sample at " << a[k].ns << " ns does not follow a falling clock edge";
    EXPECT_GE(a[k].ns - a[k - 1].ns, 10'000'000);
  }
}

}  // namespace
