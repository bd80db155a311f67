/*
 * Turns writes of the data register into line edges and runs the chip's frame state machine on
 * them. dataRegisterWritten compares the value with latch_ and calls the edge handlers; a rising
 * SK feeds takeBit, which moves phase_ from start bit through opcode and address to data.
 * instructionDecoded acts at once on READ, EWEN and EWDS, while WRITE, ERASE, WRAL and ERAL wait
 * until csFell calls program. Outcomes go through record into log_, short intervals through
 * checkMinimum into violations_. Times must not run backwards from call to call, since intervals
 * are plain differences.
 */
#include "devices/eeprom93c46/eeprom93c46.h"

namespace bench {

namespace {

using Instruction = EepromLogEntry::Instruction;

constexpr unsigned kOpcodeBits = 2, kAddressBits = 6, kDataBits = 16;

// Opcode 00 takes its instruction from the two high bits of the address field.
Instruction decode(uint8_t opcode, uint8_t address) {
  switch (opcode) {
    case 0b10: return Instruction::Read;
    case 0b01: return Instruction::Write;
    case 0b11: return Instruction::Erase;
    default: break;
  }
  // The address has six bits, so the shift leaves 0 to 3: 0b110000 gives 0b11, EWEN. The four low
  // bits play no part, and 0b00 takes the default, EWDS.
  switch (address >> 4) {
    case 0b11: return Instruction::Ewen;
    case 0b01: return Instruction::Wral;
    case 0b10: return Instruction::Eral;
    default: return Instruction::Ewds;
  }
}

bool hasAddress(Instruction instruction) {
  return instruction == Instruction::Read || instruction == Instruction::Write || instruction == Instruction::Erase;
}

std::string_view ruleText(TimingViolation::Rule rule) {
  using R = TimingViolation::Rule;
  switch (rule) {
    case R::SkHigh: return "SK high time";
    case R::SkLow: return "SK low time";
    case R::DiSetup: return "DI setup time before rising SK";
    case R::CsLow: return "CS low time between selections";
  }
  return "?";
}

std::string_view ruleSymbol(TimingViolation::Rule rule) {
  using R = TimingViolation::Rule;
  switch (rule) {
    case R::SkHigh: return "tCKH";
    case R::SkLow: return "tCKL";
    case R::DiSetup: return "tDIS";
    case R::CsLow: return "tCSL";
  }
  return "?";
}

}  // namespace

void Eeprom93C46::dataRegisterWritten(Time t, uint8_t value) {
  // Changed lines show as set bits: 0x19 followed by 0x1B gives 0x02, a lone SK edge.
  const uint8_t changed = latch_ ^ value;
  const bool wasPowered = powered();
  latch_ = value;
  // A write that switches the supply makes no edges, even if CS, SK or DI changed with it. powerUp
  // reads the CS level from latch_, so latch_ has to hold the new value by now.
  if (powered() != wasPowered) {
    if (wasPowered) powerDown(t);
    else powerUp();
    return;
  }
  if (!powered()) return;

  // DI is stamped before SK is handled, so a DI change written together with a rising SK counts as
  // 0 ns of setup.
  if (changed & kDiBit) lastDiChange_ = t;
  if (changed & kCsBit) (value & kCsBit) ? csRose(t) : csFell(t);
  if (changed & kSkBit) (value & kSkBit) ? skRose(t) : skFell(t);
}

void Eeprom93C46::powerUp() {
  writeEnabled_ = false;
  busyUntil_ = 0;
  phase_ = (latch_ & kCsBit) ? Phase::WaitingStart : Phase::Deselected;
  startedWhileBusy_ = false;
  doMode_ = DoMode::Floating;
  // Forgetting the old edges keeps intervals from being measured across the time without supply.
  lastSkRise_ = lastSkFall_ = lastDiChange_ = lastCsFall_ = std::nullopt;
}

void Eeprom93C46::powerDown(Time t) {
  // In these two phases an instruction is decoded but not carried out. The entry is made before
  // phase_ is reset because armedData looks at phase_.
  if (phase_ == Phase::DataIn || phase_ == Phase::Armed) record(t, armedData(), Ignored::PowerLost);
  writeEnabled_ = false;
  busyUntil_ = 0;
  phase_ = Phase::Deselected;
  doMode_ = DoMode::Floating;
}

void Eeprom93C46::csRose(Time t) {
  checkMinimum(t, lastCsFall_, timing_.csLow, TimingViolation::Rule::CsLow);
  phase_ = Phase::WaitingStart;
  startedWhileBusy_ = false;
  doMode_ = busy(t) ? DoMode::Status : DoMode::Floating;
}

void Eeprom93C46::csFell(Time t) {
  switch (phase_) {
    case Phase::DataIn: record(t, armedData(), startedWhileBusy_ ? Ignored::Busy : Ignored::IncompleteFrame); break;
    // program has to run while phase_ is still Armed, or armedData would give no word for the log.
    case Phase::Armed: program(t); break;
    default: break;
  }
  phase_ = Phase::Deselected;
  doMode_ = DoMode::Floating;
  lastCsFall_ = t;
}

void Eeprom93C46::skRose(Time t) {
  if (phase_ != Phase::Deselected) {
    checkMinimum(t, lastSkFall_, timing_.skLow, TimingViolation::Rule::SkLow);
    const bool takesDi =
        phase_ == Phase::WaitingStart || phase_ == Phase::Opcode || phase_ == Phase::Address || phase_ == Phase::DataIn;
    if (takesDi) checkMinimum(t, lastDiChange_, timing_.diSetup, TimingViolation::Rule::DiSetup);
    takeBit(t, latch_ & kDiBit);
  }
  // Stored even while CS is low, so an SK high time that began before selection is measured from
  // its true start.
  lastSkRise_ = t;
}

void Eeprom93C46::skFell(Time t) {
  if (phase_ != Phase::Deselected) checkMinimum(t, lastSkRise_, timing_.skHigh, TimingViolation::Rule::SkHigh);
  lastSkFall_ = t;
}

void Eeprom93C46::takeBit(Time t, bool di) {
  switch (phase_) {
    case Phase::WaitingStart:
      if (!di) return;
      phase_ = Phase::Opcode;
      bits_ = 0;
      shift_ = 0;
      // Busy is sampled once, at the start bit, and holds for the whole frame even if the cycle
      // ends before CS falls.
      startedWhileBusy_ = busy(t);
      doMode_ = DoMode::Floating;
      return;
    case Phase::Opcode:
    case Phase::Address:
    case Phase::DataIn: break;
    case Phase::DataOut: shiftOut(); return;
    case Phase::Deselected:
    case Phase::Armed:
    case Phase::Finished: return;
  }

  // The first bit ends up highest: 1 then 0 gives 0b10, the READ opcode.
  shift_ = static_cast<uint16_t>(shift_ << 1 | (di ? 1 : 0));
  ++bits_;
  if (phase_ == Phase::Opcode && bits_ == kOpcodeBits) {
    opcode_ = static_cast<uint8_t>(shift_);
    phase_ = Phase::Address;
    bits_ = 0;
    shift_ = 0;
  } else if (phase_ == Phase::Address && bits_ == kAddressBits) {
    address_ = static_cast<uint8_t>(shift_);
    bits_ = 0;
    shift_ = 0;
    instructionDecoded(t);
  } else if (phase_ == Phase::DataIn && bits_ == kDataBits) {
    // shift_ is not cleared here, since program and armedData still read the data word from it.
    // Later SK edges leave it alone in the Armed phase.
    phase_ = Phase::Armed;
  }
}

void Eeprom93C46::instructionDecoded(Time t) {
  instruction_ = decode(opcode_, address_);
  switch (instruction_) {
    case Instruction::Read:
      if (startedWhileBusy_) {
        record(t, std::nullopt, Ignored::Busy);
        phase_ = Phase::Finished;
      } else {
        // Logged once, with the first cell's word; cells reached by reading on add no entries.
        record(t, cells_[address_], std::nullopt);
        phase_ = Phase::DataOut;
        // Counting starts one above bit 15, so the next shiftOut steps from 16 to 15 and puts the
        // top bit on DO.
        outBit_ = kDummyBit;
        doMode_ = DoMode::Data;
        doData_ = false;
      }
      break;
    case Instruction::Ewen:
    case Instruction::Ewds:
      if (startedWhileBusy_) {
        record(t, std::nullopt, Ignored::Busy);
      } else {
        writeEnabled_ = instruction_ == Instruction::Ewen;
        record(t, std::nullopt, std::nullopt);
      }
      phase_ = Phase::Finished;
      break;
    case Instruction::Write:
    case Instruction::Wral: phase_ = Phase::DataIn; break;
    case Instruction::Erase:
    case Instruction::Eral: phase_ = Phase::Armed; break;
  }
}

std::optional<uint16_t> Eeprom93C46::armedData() const {
  const bool takesData = instruction_ == Instruction::Write || instruction_ == Instruction::Wral;
  if (phase_ == Phase::Armed && takesData) return shift_;
  return std::nullopt;
}

void Eeprom93C46::program(Time t) {
  // Busy is tested before the write enable, so a frame to which both apply is logged as busy.
  if (startedWhileBusy_) {
    record(t, armedData(), Ignored::Busy);
    return;
  }
  if (!writeEnabled_) {
    record(t, armedData(), Ignored::WritingDisabled);
    return;
  }

  switch (instruction_) {
    case Instruction::Write: cells_[address_] = shift_; break;
    case Instruction::Erase: cells_[address_] = 0xFFFF; break;
    case Instruction::Wral: cells_.fill(shift_); break;
    case Instruction::Eral: cells_.fill(0xFFFF); break;
    default: break;
  }
  // Cells already hold their new contents; until this time only the status on DO and the refusal
  // of new frames show the cycle.
  busyUntil_ = t + timing_.writeCycle;
  record(t, armedData(), std::nullopt);
}

void Eeprom93C46::shiftOut() {
  if (outBit_ == 0) {
    // Cell 63 is followed by (63 + 1) % 64 = 0. The starting address is overwritten, which is
    // harmless to the log because READ was recorded at decoding.
    address_ = static_cast<uint8_t>((address_ + 1) % kEepromCells);
    outBit_ = 15;
  } else {
    --outBit_;
  }
  doData_ = (cells_[address_] >> outBit_) & 1;
}

void Eeprom93C46::record(Time t, std::optional<uint16_t> data, std::optional<Ignored> ignored) {
  const std::optional<uint8_t> address = hasAddress(instruction_) ? std::optional<uint8_t>(address_) : std::nullopt;
  log_.push_back({t, instruction_, address, data, ignored});
}

void Eeprom93C46::checkMinimum(Time t, std::optional<Time> since, Time minimum, TimingViolation::Rule rule) {
  // Without an earlier edge there is nothing to measure. An interval equal to the minimum passes:
  // with a limit of 250 ns, 250 is accepted and 249 recorded.
  if (!since || t - *since >= minimum) return;
  violations_.push_back({t, rule,
                         std::string(ruleText(rule)) + " " + std::to_string(t - *since) + " ns is below " +
                             std::string(ruleSymbol(rule)) + " = " + std::to_string(minimum) + " ns"});
}

}  // namespace bench
