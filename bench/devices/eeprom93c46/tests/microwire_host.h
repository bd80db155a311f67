#pragma once
// Drives a 93C46's lines as a host on the printer port does: one line per
// write of the data register, each write `spacing` after the one before.
//
// Bits go out as SK low, DI set, SK high, so a field ends with SK high. A
// frame is CS high, the leading pulses with DI low, the start bit, the
// opcode and the six address bits; it ends with DI low, SK low if asked, and
// CS low.
#include <cstdint>
#include <functional>

#include "core/time.h"
#include "devices/eeprom93c46/eeprom93c46.h"

namespace bench::testing {

struct FrameStyle {
  int leadingPulses = 1;
  bool clockLowAtEnd = false;
};

class MicrowireHost {
 public:
  using Writer = std::function<void(Time, uint8_t)>;

  explicit MicrowireHost(Eeprom93C46& chip, Time spacing = 10 * kMillisecond, FrameStyle style = {})
      : chip_(chip),
        spacing_(spacing),
        style_(style),
        writer_([&chip](Time t, uint8_t value) { chip.dataRegisterWritten(t, value); }) {}

  // Hands the writes to something that passes them on to the chip.
  void writeThrough(Writer writer) { writer_ = std::move(writer); }

  void powerOn() { writeLatch(latch_ | Eeprom93C46::kSupplyBits); }
  void powerOff() { writeLatch(latch_ & ~Eeprom93C46::kSupplyBits); }
  void cs(bool level) { set(Eeprom93C46::kCsBit, level); }
  void sk(bool level) { set(Eeprom93C46::kSkBit, level); }
  void di(bool level) { set(Eeprom93C46::kDiBit, level); }
  void wait(Time duration) { now_ += duration; }
  void setSpacing(Time spacing) { spacing_ = spacing; }

  void sendBits(unsigned bits, int count);
  void beginFrame(unsigned opcode, unsigned address);
  void endFrame();
  // SK low, then sixteen pulses, DO sampled after each falling edge.
  uint16_t readWord();

  uint16_t read(uint8_t address);
  void write(uint8_t address, uint16_t word);
  void erase(uint8_t address) { instruction(0b11, address); }
  void wral(uint16_t word);
  void eral() { instruction(0b00, 0b100000); }
  void ewen() { instruction(0b00, 0b110000); }
  void ewds() { instruction(0b00, 0b000000); }

  Time now() const { return now_; }
  bool doHigh() const { return chip_.doHigh(now_); }

 private:
  void set(uint8_t mask, bool level) { writeLatch(level ? latch_ | mask : latch_ & ~mask); }
  void writeLatch(unsigned value);
  void instruction(unsigned opcode, unsigned address) {
    beginFrame(opcode, address);
    endFrame();
  }

  Eeprom93C46& chip_;
  Time spacing_;
  FrameStyle style_;
  Writer writer_;
  Time now_ = 0;
  uint8_t latch_ = 0x00;
};

}  // namespace bench::testing
