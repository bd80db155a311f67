#pragma once
// A 93C46 serial EEPROM in 16-bit organisation (ORG high: 64 cells of 16
// bits), wired to the printer port: data register bit 0 CS, bit 1 SK, bit 2
// DI, bits 3 and 4 its supply; its DO drives status bit 6.
//
// Principles of operation:
// - The chip sees only the data latch. Every write of the data register is
//   handed to dataRegisterWritten; lines whose level changed make edges, taken
//   in the order DI, CS, SK, so an SK edge sees the CS and DI written with it.
//   A write that changes no line is no edge.
// - Supply: powered while bits 3 and 4 are both high (the latch starts at 0,
//   unpowered). Power-up: writing disabled, not busy, waiting for CS, or for a
//   start bit if CS is already high. Power loss drops the write enable, the
//   frame being decoded and a programming cycle in progress; cells keep their
//   contents. Edges and timing are looked at only while powered.
// - Frames: while CS is high, DI is taken at each rising SK. The first rising
//   edge with DI high is the start bit (edges with DI low before it are
//   ignored); then two opcode bits and six address bits, most significant
//   first; WRITE and WRAL then take 16 data bits, bit 15 first. Rising edges
//   after a complete frame are ignored until CS falls. A frame cut before its
//   address is complete decodes to nothing.
// - READ: right after the last address bit the chip drives a dummy 0 on DO;
//   each further rising SK shifts out the next bit, bit 15 first. After bit 0
//   it goes on with bit 15 of the next cell, 63 wrapping to 0 (the datasheet's
//   sequential read, no dummy bit between words). DO floats when CS falls.
// - EWEN and EWDS act at their last address bit. WRITE, ERASE (cell to
//   0xFFFF), WRAL and ERAL (all cells to 0xFFFF) act when CS falls after a
//   complete frame: the cells take their new contents at once and a
//   self-timed programming cycle of Eeprom93C46Timing::writeCycle begins.
//   Raising CS while it runs shows the status on DO: low while busy, high once
//   ready, until the next start bit or CS falls.
// - Ignored instructions, logged with the first reason that applies: busy (a
//   frame whose start bit came during a programming cycle, any instruction),
//   incomplete frame (CS fell before the 16th data bit of WRITE or WRAL),
//   writing disabled (WRITE, ERASE, WRAL, ERAL without EWEN), power lost (the
//   supply went off before a decoded WRITE, ERASE, WRAL or ERAL was carried
//   out).
// - Timing: while CS is high, SK high and low times below tCKH and tCKL and a
//   DI change less than tDIS before a rising SK that takes DI; and a CS low
//   time below tCSL between two selections. Each is recorded as a violation;
//   the chip still takes the edge as it came.
//
// Calls:
//   dataRegisterWritten(t, v)  a write of the data register at t
//   doHigh(t)                  the level status bit 6 reads: high when the chip
//                              does not drive DO (pulled up) or is unpowered
//   nextDoChange(t)            the first time after t at which doHigh changes
//                              with no further write (the end of a busy shown
//                              on DO), or kNever
//   log(), violations()        what the chip decoded, and the timing it saw broken
//   image(), loadImage(i)      the cells' contents (all 0xFFFF at first)
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/time.h"
#include "devices/eeprom93c46/eeprom93c46_image.h"
#include "devices/eeprom93c46/eeprom93c46_log.h"

namespace bench {

// The chip's minimum times at a 4.5 V to 5.5 V supply, and its write cycle.
struct Eeprom93C46Timing {
  Time skHigh = 250 * kNanosecond;     // tCKH, SK high while CS is high
  Time skLow = 250 * kNanosecond;      // tCKL, SK low while CS is high
  Time diSetup = 100 * kNanosecond;    // tDIS, DI stable before a rising SK
  Time csLow = 250 * kNanosecond;      // tCSL, CS low between two selections
  Time writeCycle = 3 * kMillisecond;  // tWC, typical; every programming instruction
};

struct TimingViolation {
  enum class Rule { SkHigh, SkLow, DiSetup, CsLow };
  Time time;  // the edge that ended the too short interval
  Rule rule;
  std::string text;
};

class Eeprom93C46 {
 public:
  static constexpr uint8_t kCsBit = 0x01, kSkBit = 0x02, kDiBit = 0x04, kSupplyBits = 0x18;
  static constexpr uint8_t kDoStatusBit = 0x40;

  explicit Eeprom93C46(Eeprom93C46Timing timing = {}) : timing_(timing) {}

  void dataRegisterWritten(Time t, uint8_t value);

  bool doHigh(Time t) const {
    switch (doMode_) {
      case DoMode::Data: return doData_;
      case DoMode::Status: return t >= busyUntil_;
      case DoMode::Floating: break;
    }
    return true;
  }
  Time nextDoChange(Time t) const { return doMode_ == DoMode::Status && t < busyUntil_ ? busyUntil_ : kNever; }

  bool powered() const { return (latch_ & kSupplyBits) == kSupplyBits; }
  bool writeEnabled() const { return writeEnabled_; }
  bool busy(Time t) const { return t < busyUntil_; }

  const std::vector<EepromLogEntry>& log() const { return log_; }
  const std::vector<TimingViolation>& violations() const { return violations_; }

  const EepromImage& image() const { return cells_; }
  void loadImage(const EepromImage& image) { cells_ = image; }

 private:
  using Instruction = EepromLogEntry::Instruction;
  using Ignored = EepromLogEntry::Ignored;

  // Where the chip is in a frame.
  enum class Phase {
    Deselected,    // CS low, or just powered down
    WaitingStart,  // CS high, waiting for a rising SK with DI high
    Opcode,        // taking the two opcode bits
    Address,       // taking the six address bits (EWEN, EWDS, WRAL, ERAL: their field)
    DataIn,        // WRITE, WRAL: taking the sixteen data bits
    DataOut,       // READ: shifting the cells out on DO
    Armed,         // WRITE, ERASE, WRAL, ERAL complete: carried out when CS falls
    Finished,      // nothing more to take until CS falls
  };
  // What the chip does with DO.
  enum class DoMode { Floating, Data, Status };
  static constexpr int kDummyBit = 16;

  void powerUp();
  void powerDown(Time t);
  void csRose(Time t);
  void csFell(Time t);
  void skRose(Time t);
  void skFell(Time t);
  void takeBit(Time t, bool di);
  void instructionDecoded(Time t);
  void program(Time t);
  std::optional<uint16_t> armedData() const;  // the data word of a complete WRITE or WRAL
  void shiftOut();
  void record(Time t, std::optional<uint16_t> data, std::optional<Ignored> ignored);
  void checkMinimum(Time t, std::optional<Time> since, Time minimum, TimingViolation::Rule rule);

  Eeprom93C46Timing timing_;
  EepromImage cells_ = erasedEepromImage();
  uint8_t latch_ = 0x00;

  bool writeEnabled_ = false;
  Time busyUntil_ = 0;  // a programming cycle runs while t < busyUntil_

  Phase phase_ = Phase::Deselected;
  bool startedWhileBusy_ = false;
  unsigned bits_ = 0;   // bits taken in the present phase
  uint16_t shift_ = 0;  // and their value, first bit highest
  uint8_t opcode_ = 0;
  uint8_t address_ = 0;  // READ: the cell being shifted out
  Instruction instruction_ = Instruction::Read;

  DoMode doMode_ = DoMode::Floating;
  bool doData_ = true;
  int outBit_ = 0;  // READ: the bit of cells_[address_] on DO; kDummyBit for the leading 0

  std::optional<Time> lastSkRise_, lastSkFall_, lastDiChange_, lastCsFall_;

  std::vector<EepromLogEntry> log_;
  std::vector<TimingViolation> violations_;
};

}  // namespace bench
