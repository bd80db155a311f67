/*
 * Drives the chip model through a simulated host and checks DO, the cell contents and the log. The
 * protocol fixture powers the chip first and fails a test on any timing violation; the busy
 * fixture starts its tests with a programming cycle already running. Tests outside the fixtures
 * build their own chip, for a different host pace or an unpowered start.
 */
#include "devices/eeprom93c46/eeprom93c46.h"

#include <gtest/gtest.h>

#include "microwire_host.h"

namespace bench {
namespace {

using testing::FrameStyle;
using testing::MicrowireHost;
using Instruction = EepromLogEntry::Instruction;
using Ignored = EepromLogEntry::Ignored;

constexpr unsigned kRead = 0b10, kWrite = 0b01;

// Cells not listed stay at 0xFFFF, so a comparison with the result also shows stray changes
// elsewhere.
EepromImage imageWith(std::initializer_list<std::pair<std::size_t, uint16_t>> cells) {
  EepromImage image = erasedEepromImage();
  for (auto [cell, word] : cells) image[cell] = word;
  return image;
}

// A powered chip driven at the pace of the programmer: 10 ms between line
// changes, which breaks no timing rule.
class Eeprom93C46Protocol : public ::testing::Test {
 protected:
  void SetUp() override { host.powerOn(); }
  // Runs after each test of the fixture, so a timing violation fails it even when the data came
  // out right.
  void TearDown() override {
    for (const TimingViolation& v : chip.violations()) ADD_FAILURE() << "timing violation: " << v.text;
  }
  const EepromLogEntry& lastEntry() {
    EXPECT_FALSE(chip.log().empty());
    return chip.log().back();
  }
  // Lets a programming cycle end.
  void waitForReady() { host.wait(Eeprom93C46Timing{}.writeCycle); }

  Eeprom93C46 chip;
  // Declared after chip because it is constructed from it; members are built in order of
  // declaration.
  MicrowireHost host{chip};
};

TEST_F(Eeprom93C46Protocol, ReadGivesDummyZeroThenBit15First) {
  // 0x8001 and its complement 0x7FFE expose a shift by one bit: starting at the dummy 0 would give
  // 0x4000 and 0x3FFF. 0x1235 is not symmetrical, so it also exposes a reversed bit order.
  for (const uint16_t word : {uint16_t{0x8001}, uint16_t{0x1235}, uint16_t{0x7FFE}}) {
    SCOPED_TRACE(word);
    chip.loadImage(imageWith({{5, word}}));
    host.cs(true);
    host.sendBits(0b1'10'00010, 8);  // start bit, READ, five of the address bits
    EXPECT_TRUE(host.doHigh()) << "DO floats before the last address bit";
    // The sixth address bit completes 000101, cell 5, and the chip answers on this same edge.
    host.sendBits(1, 1);
    EXPECT_FALSE(host.doHigh()) << "dummy 0 after the last address bit";
    EXPECT_EQ(host.readWord(), word);
    host.endFrame();
    EXPECT_TRUE(host.doHigh()) << "DO floats once CS is low";

    const EepromLogEntry& entry = lastEntry();
    EXPECT_EQ(entry.instruction, Instruction::Read);
    EXPECT_EQ(entry.address, 5);
    EXPECT_EQ(entry.data, word);
    EXPECT_FALSE(entry.ignored);
  }
}

TEST_F(Eeprom93C46Protocol, ReadGoesOnWithTheNextCellAndWrapsAround) {
  // Bit 0 of cell 63 and bit 15 of cell 0 are both 1 with zeros around them, so the crossing is
  // visible bit by bit.
  chip.loadImage(imageWith({{63, 0x0001}, {0, 0x8000}}));
  host.beginFrame(kRead, 63);
  EXPECT_EQ(host.readWord(), 0x0001);
  host.sk(true);
  EXPECT_TRUE(host.doHigh()) << "bit 15 of cell 0 follows bit 0 of cell 63";
  host.sk(false);
  // Fifteen more clocks go from bit 15 to bit 0 of cell 0, which is 0 in 0x8000.
  for (int i = 0; i < 15; ++i) {
    host.sk(true);
    host.sk(false);
  }
  EXPECT_FALSE(host.doHigh());
  EXPECT_EQ(chip.log().size(), 1u) << "one READ entry for the whole sequence";
}

TEST(Eeprom93C46Frames, RisingEdgesWithDiLowBeforeTheStartBitAreIgnored) {
  for (const int leading : {0, 1, 3}) {
    SCOPED_TRACE(leading);
    Eeprom93C46 chip;
    chip.loadImage(imageWith({{9, 0xC3A5}}));
    MicrowireHost host(chip, 10 * kMillisecond, FrameStyle{.leadingPulses = leading});
    host.powerOn();
    EXPECT_EQ(host.read(9), 0xC3A5);
    // Without the fixture there is no check at teardown, so the violations are looked at here.
    EXPECT_TRUE(chip.violations().empty());
  }
}

TEST_F(Eeprom93C46Protocol, WriteThenReadRoundTrip) {
  host.ewen();
  host.write(7, 0xA55A);
  // The reference points into the chip's log vector, so its checks come before the next frame,
  // whose entry could move the storage.
  const EepromLogEntry& entry = lastEntry();
  EXPECT_EQ(entry.instruction, Instruction::Write);
  EXPECT_EQ(entry.address, 7);
  EXPECT_EQ(entry.data, 0xA55A);
  EXPECT_FALSE(entry.ignored);
  // A read whose start bit fell inside the cycle would be ignored as busy.
  waitForReady();

  EXPECT_EQ(host.read(7), 0xA55A);
  EXPECT_EQ(chip.image(), imageWith({{7, 0xA55A}})) << "no other cell changed";
}

TEST_F(Eeprom93C46Protocol, EraseAndEralSetCellsToFfff) {
  // Starting from zeros makes an erase visible; on a fresh chip the cells are 0xFFFF already.
  EepromImage zeros{};
  chip.loadImage(zeros);
  host.ewen();
  host.erase(3);
  EepromImage expected = zeros;
  expected[3] = 0xFFFF;
  // Compared before waiting, because the cells change when CS falls and not at the end of the
  // cycle.
  EXPECT_EQ(chip.image(), expected);
  waitForReady();

  host.eral();
  EXPECT_EQ(chip.image(), erasedEepromImage());
  EXPECT_EQ(lastEntry().instruction, Instruction::Eral);
  EXPECT_FALSE(lastEntry().address);
}

TEST_F(Eeprom93C46Protocol, WralWritesEveryCell) {
  host.ewen();
  host.wral(0x1234);
  EepromImage expected;
  expected.fill(0x1234);
  EXPECT_EQ(chip.image(), expected);
  EXPECT_EQ(lastEntry().instruction, Instruction::Wral);
  EXPECT_EQ(lastEntry().data, 0x1234);
}

TEST_F(Eeprom93C46Protocol, ProgrammingIsIgnoredWhileWritingIsDisabled) {
  struct Case {
    const char* name;
    void (*send)(MicrowireHost&);
    Instruction instruction;
  };
  const Case cases[] = {
      {"WRITE", [](MicrowireHost& h) { h.write(1, 0x0000); }, Instruction::Write},
      {"ERASE", [](MicrowireHost& h) { h.erase(2); }, Instruction::Erase},
      {"WRAL", [](MicrowireHost& h) { h.wral(0x0000); }, Instruction::Wral},
      {"ERAL", [](MicrowireHost& h) { h.eral(); }, Instruction::Eral},
  };
  // Cell 2 holds zero so that ERASE or ERAL would show, while the zeros sent by WRITE and WRAL
  // would show in the other cells.
  const EepromImage before = imageWith({{2, 0x0000}});
  chip.loadImage(before);
  // Enabling first proves that EWDS takes the enable away; after power-up alone it would be off
  // anyway.
  host.ewen();
  host.ewds();
  EXPECT_FALSE(chip.writeEnabled());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.send(host);
    EXPECT_EQ(chip.image(), before);
    EXPECT_EQ(lastEntry().instruction, c.instruction);
    EXPECT_EQ(lastEntry().ignored, Ignored::WritingDisabled);
    EXPECT_FALSE(chip.busy(host.now())) << "no programming cycle";
  }
}

TEST(Eeprom93C46PowerUp, StartsUnpoweredThenErasedWithWritingDisabledAndDoFloating) {
  Eeprom93C46 chip;
  EXPECT_FALSE(chip.powered());
  // The unpowered chip does not drive DO, so the line reads high.
  EXPECT_TRUE(chip.doHigh(0));

  MicrowireHost host(chip);
  host.beginFrame(kRead, 0);  // no supply yet: nothing is decoded
  host.endFrame();
  EXPECT_TRUE(chip.log().empty());

  host.powerOn();
  EXPECT_TRUE(chip.powered());
  EXPECT_FALSE(chip.writeEnabled());
  EXPECT_TRUE(host.doHigh());
  host.cs(true);
  EXPECT_TRUE(host.doHigh()) << "selected but not reading: DO still floats";
  host.cs(false);
  EXPECT_EQ(host.read(0), 0xFFFF);
  // Writing zeros to an erased cell makes sure that a write wrongly carried out would change the
  // image.
  host.write(0, 0x0000);
  EXPECT_EQ(chip.log().back().ignored, Ignored::WritingDisabled);
  EXPECT_EQ(chip.image(), erasedEepromImage());
}

TEST_F(Eeprom93C46Protocol, PowerLossDropsWriteEnableAndFrameButKeepsContents) {
  host.ewen();
  host.write(4, 0x0404);
  waitForReady();

  host.beginFrame(kWrite, 5);
  // Eight of the sixteen data bits leave the WRITE decoded but incomplete when the supply goes.
  host.sendBits(0x55, 8);
  host.powerOff();
  EXPECT_EQ(lastEntry().instruction, Instruction::Write);
  EXPECT_EQ(lastEntry().ignored, Ignored::PowerLost);
  host.powerOn();          // CS still high: waits for a start bit
  // 0x55 is 01010101: the leading 0 is skipped, 1 is the start bit, 01 the opcode, and 0101 gives
  // only four of the six address bits.
  host.sendBits(0x55, 8);  // taken as a new frame, cut before its address is complete
  host.endFrame();
  // EWEN, the WRITE to cell 4 and the WRITE lost with the supply; the cut frame adds nothing.
  EXPECT_EQ(chip.log().size(), 3u);

  EXPECT_FALSE(chip.writeEnabled());
  host.write(4, 0x0000);
  EXPECT_EQ(lastEntry().ignored, Ignored::WritingDisabled);
  EXPECT_EQ(host.read(4), 0x0404);
}

TEST_F(Eeprom93C46Protocol, PowerLossDuringReadLetsDoFloat) {
  // With cell 0 all zeros, a high DO after power-off can come only from floating, not from a data
  // bit.
  chip.loadImage(imageWith({{0, 0x0000}}));
  host.beginFrame(kRead, 0);
  host.sk(false);
  EXPECT_FALSE(host.doHigh());
  host.powerOff();
  EXPECT_TRUE(host.doHigh());
}

TEST_F(Eeprom93C46Protocol, IncompleteWriteIsNotCarriedOut) {
  host.ewen();
  host.beginFrame(kWrite, 4);
  // One bit short of a full word, the closest a frame can come without being armed.
  host.sendBits(0x0012, 15);
  host.endFrame();
  EXPECT_EQ(chip.image(), erasedEepromImage());
  EXPECT_EQ(lastEntry().instruction, Instruction::Write);
  EXPECT_EQ(lastEntry().address, 4);
  EXPECT_FALSE(lastEntry().data);
  EXPECT_EQ(lastEntry().ignored, Ignored::IncompleteFrame);
  EXPECT_FALSE(chip.busy(host.now()));
}

// A programming cycle longer than the host's steps, so that it can be watched.
class Eeprom93C46Busy : public ::testing::Test {
 protected:
  static constexpr Time kCycle = kSecond;
  void SetUp() override {
    host.powerOn();
    host.ewen();
    host.write(1, 0x1111);
    // The log time of the WRITE is the moment CS fell, which is where the cycle starts.
    cycleEnd = chip.log().back().time + kCycle;
  }

  Eeprom93C46 chip{Eeprom93C46Timing{.writeCycle = kCycle}};
  MicrowireHost host{chip};
  Time cycleEnd = 0;
};

TEST_F(Eeprom93C46Busy, RaisingCsShowsBusyThenReady) {
  EXPECT_TRUE(host.doHigh()) << "CS low: DO floats although busy";
  EXPECT_EQ(chip.nextDoChange(host.now()), kNever);
  host.cs(true);
  EXPECT_FALSE(host.doHigh());
  EXPECT_EQ(chip.nextDoChange(host.now()), cycleEnd);
  // The end is exclusive: one nanosecond earlier the chip is still busy, and at cycleEnd itself it
  // is ready.
  EXPECT_FALSE(chip.doHigh(cycleEnd - 1));
  EXPECT_TRUE(chip.doHigh(cycleEnd));
  EXPECT_EQ(chip.nextDoChange(cycleEnd), kNever);
  host.cs(false);
  EXPECT_TRUE(host.doHigh());
  EXPECT_EQ(chip.nextDoChange(host.now()), kNever);
}

TEST_F(Eeprom93C46Busy, StartBitEndsTheStatusAndTheFrameIsIgnored) {
  host.cs(true);
  // Start bit, opcode 10 and address 000001. The start bit takes the status off DO, and the
  // ignored READ does not put a dummy 0 there.
  host.sendBits(0b1'10'000001, 9);  // READ of cell 1 while busy
  EXPECT_TRUE(host.doHigh()) << "no status, no dummy 0";
  EXPECT_EQ(chip.nextDoChange(host.now()), kNever);
  EXPECT_EQ(chip.log().back().instruction, Instruction::Read);
  EXPECT_EQ(chip.log().back().ignored, Ignored::Busy);
  host.endFrame();

  host.write(2, 0x2222);  // starts while still busy
  EXPECT_EQ(chip.log().back().ignored, Ignored::Busy);
  // Writing was enabled in SetUp, so the cell stayed erased because of the busy cycle alone.
  EXPECT_EQ(chip.image()[2], 0xFFFF);

  // A full cycle from now is certain to outlast the one begun in SetUp, and the ignored WRITE
  // started no new one.
  host.wait(kCycle);
  EXPECT_EQ(host.read(1), 0x1111);
}

TEST(Eeprom93C46DefaultCycle, BusyLastsTheDefaultWriteCycle) {
  Eeprom93C46 chip;
  // Steps of 1 µs keep above the 250 ns minimums and let CS rise well within the 3 ms cycle; steps
  // of 10 ms would overshoot it.
  MicrowireHost host(chip, kMicrosecond);
  host.powerOn();
  host.ewen();
  host.write(0, 0x0000);
  const Time start = chip.log().back().time;
  host.cs(true);
  EXPECT_EQ(chip.nextDoChange(host.now()), start + Eeprom93C46Timing{}.writeCycle);
  EXPECT_TRUE(chip.violations().empty());
}

}  // namespace
}  // namespace bench
