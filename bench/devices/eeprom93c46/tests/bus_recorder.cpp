/*
 * Forwards writes to the chip and traces its lines, asking the chip for the DO changes that fall
 * between writes.
 */
#include "bus_recorder.h"

namespace bench::testing {

BusRecorder::BusRecorder(VcdWriter& vcd, Eeprom93C46& chip)
    : vcd_(vcd),
      chip_(chip),
      cs_(vcd.declare("CS", false, "eeprom")),
      sk_(vcd.declare("SK", false, "eeprom")),
      di_(vcd.declare("DI", false, "eeprom")),
      do_(vcd.declare("DO", chip.doHigh(0), "eeprom")) {}

void BusRecorder::recordDoUpTo(Time t) {
  for (Time next = chip_.nextDoChange(lastWrite_); next <= t; next = chip_.nextDoChange(next))
    vcd_.change(next, do_, chip_.doHigh(next));
}

void BusRecorder::write(Time t, uint8_t value) {
  // Must come before the write: the chip's state up to t still yields a pending end of busy, which
  // the write itself may cancel by dropping CS.
  recordDoUpTo(t);
  chip_.dataRegisterWritten(t, value);
  lastWrite_ = t;
  vcd_.change(t, cs_, value & Eeprom93C46::kCsBit);
  vcd_.change(t, sk_, value & Eeprom93C46::kSkBit);
  vcd_.change(t, di_, value & Eeprom93C46::kDiBit);
  vcd_.change(t, do_, chip_.doHigh(t));
}

void BusRecorder::finish(Time t) {
  recordDoUpTo(t);
  vcd_.finish(t);
}

}  // namespace bench::testing
