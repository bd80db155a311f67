#pragma once
// A 93C46 on the printer port: CS, SK and DI on data bits 0 to 2, its supply
// from bits 3 and 4, DO on status bit 6. Records the chip's contents, what it
// decoded, and the four lines as a VCD for a logic analyser. The chip is in
// use, and its records are written, when an image was given or the program
// wrote the port's data register.
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "devices/eeprom93c46/eeprom93c46.h"
#include "devices/eeprom93c46/eeprom93c46_image.h"
#include "devices/printer_port/printer_port.h"
#include "output/out_dir.h"
#include "trace/vcd_writer.h"

namespace bench {

class EepromWiring {
 public:
  EepromWiring(PrinterPort& port, const std::optional<EepromImage>& image);

  // Writes the lines' changes from now on.
  void traceTo(std::unique_ptr<RecordFile> vcd);
  // The panel's lines at t, none while the chip is not in use: its supply,
  // write enable and busy state, the last instruction it decoded, and its
  // 64 cells in hex, 8 to a row, with carets under the cell that the last
  // READ, WRITE or ERASE named.
  std::vector<std::string> describe(Time t) const;
  // For the program's end line, empty while the chip is not in use: its
  // write enable and the last instruction it decoded.
  std::string leftBehind() const;
  // eeprom.txt, eeprom.log (with `suffix` before the extension) and the end
  // of the trace, when the chip was in use; otherwise the trace is dropped.
  void writeReports(OutDir& out, const std::string& suffix, Time end);

 private:
  void dataWritten(Time t, uint8_t value);
  void traceDoUntil(Time t);
  std::string lastInstruction() const;  // as eeprom.log has it, without its time
  std::string writesText() const;       // "writes enabled"

  Eeprom93C46 chip_;
  bool inUse_;
  std::unique_ptr<RecordFile> vcdFile_;
  std::unique_ptr<VcdWriter> vcd_;
  VcdWriter::Signal cs_{}, sk_{}, di_{}, do_{};
  Time traced_ = 0;
  bool doLevel_ = true;
};

}  // namespace bench
