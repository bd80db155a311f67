#pragma once
// Passes data register writes on to a 93C46 and records its four lines in a
// VCD, named as the bench names them: CS, SK and DI as written, DO as the
// status input sees it, including the changes it makes on its own between
// writes (the end of a busy).
#include <cstdint>

#include "devices/eeprom93c46/eeprom93c46.h"
#include "trace/vcd_writer.h"

namespace bench::testing {

class BusRecorder {
 public:
  BusRecorder(VcdWriter& vcd, Eeprom93C46& chip);

  void write(Time t, uint8_t value);
  void finish(Time t);

 private:
  void recordDoUpTo(Time t);

  VcdWriter& vcd_;
  Eeprom93C46& chip_;
  VcdWriter::Signal cs_, sk_, di_, do_;
  Time lastWrite_ = 0;
};

}  // namespace bench::testing
