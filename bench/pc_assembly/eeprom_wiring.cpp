/*
 * Connects the EEPROM chip to the printer port and records what happens to it. The port calls back
 * into this object: a data write goes through dataWritten() to the chip and, once traceTo() has
 * been called, into the VCD, while the level of DO and its next change are asked of the chip. The
 * chip keeps the log, cells and violations from which describe(), leftBehind() and writeReports()
 * build their text.
 */
#include "pc_assembly/eeprom_wiring.h"

#include <algorithm>

#include "devices/eeprom93c46/eeprom93c46_log.h"

namespace bench {

EepromWiring::EepromWiring(PrinterPort& port, const std::optional<EepromImage>& image) : inUse_(image.has_value()) {
  if (image) chip_.loadImage(*image);
  // The callbacks hold this, so the object must stay where it is for as long as the port may call
  // them.
  port.attach({Eeprom93C46::kDoStatusBit,
               [this](Time t) { return chip_.doHigh(t) ? Eeprom93C46::kDoStatusBit : uint8_t{0}; },
               [this](Time t) { return chip_.nextDoChange(t); }});
  port.onDataWritten([this](Time t, uint8_t value) { dataWritten(t, value); });
}

void EepromWiring::traceTo(std::unique_ptr<RecordFile> vcd) {
  vcdFile_ = std::move(vcd);
  vcd_ = std::make_unique<VcdWriter>(vcdFile_->stream(), VcdWriter::Timescale::Microsecond);
  cs_ = vcd_->declare("CS", false, "eeprom");
  sk_ = vcd_->declare("SK", false, "eeprom");
  di_ = vcd_->declare("DI", false, "eeprom");
  do_ = vcd_->declare("DO", true, "eeprom");
}

// DO changes on its own only when a programming cycle ends.
void EepromWiring::traceDoUntil(Time t) {
  for (Time change = chip_.nextDoChange(traced_); change <= t; change = chip_.nextDoChange(change)) {
    doLevel_ = chip_.doHigh(change);
    vcd_->change(change, do_, doLevel_);
  }
}

void EepromWiring::dataWritten(Time t, uint8_t value) {
  inUse_ = true;
  // DO changes up to this write are traced first: a VCD is in time order, and the write may alter
  // what the chip does next.
  if (vcd_) traceDoUntil(t);
  chip_.dataRegisterWritten(t, value);
  if (!vcd_) return;
  vcd_->change(t, cs_, value & Eeprom93C46::kCsBit);
  vcd_->change(t, sk_, value & Eeprom93C46::kSkBit);
  vcd_->change(t, di_, value & Eeprom93C46::kDiBit);
  doLevel_ = chip_.doHigh(t);
  vcd_->change(t, do_, doLevel_);
  traced_ = t;
}

std::string EepromWiring::lastInstruction() const {
  if (chip_.log().empty()) return "none yet";
  std::string line = formatLogLine(chip_.log().back());
  // If the line has no space, find() gives npos and npos + 1 wraps to 0, so the whole line is
  // returned.
  return line.substr(line.find(' ') + 1);  // without its time
}

std::string EepromWiring::writesText() const {
  return std::string("writes ") + (chip_.writeEnabled() ? "enabled" : "disabled");
}

std::vector<std::string> EepromWiring::describe(Time t) const {
  if (!inUse_) return {};
  std::vector<std::string> lines;
  if (!chip_.powered()) lines.push_back("93C46  unpowered");
  else lines.push_back("93C46  " + writesText() + (chip_.busy(t) ? "  BUSY" : "  ready"));
  lines.push_back("last  " + lastInstruction());
  std::optional<uint8_t> marked;
  if (!chip_.log().empty()) marked = chip_.log().back().address;
  const EepromImage& cells = chip_.image();
  constexpr size_t kPerRow = 8;
  for (size_t row = 0; row < cells.size(); row += kPerRow) {
    std::string text;
    for (size_t i = row; i < row + kPerRow && i < cells.size(); ++i) {
      char word[8];
      std::snprintf(word, sizeof word, "%s%04x", i == row ? "" : " ", cells[i]);
      text += word;
    }
    lines.push_back(text);
    // A cell takes four hex digits and a space, five columns. Address 10 is in the row that starts
    // at 8, so the carets get (10 - 8) * 5 = 10 spaces before them.
    if (marked && *marked >= row && *marked < row + kPerRow)
      lines.push_back(std::string((*marked - row) * 5, ' ') + "^^^^");
  }
  return lines;
}

std::string EepromWiring::leftBehind() const {
  if (!inUse_) return "";
  return "93C46 " + (chip_.powered() ? writesText() : "unpowered") + ", last " + lastInstruction();
}

void EepromWiring::writeReports(OutDir& out, const std::string& suffix, Time end) {
  if (!inUse_) {
    // The writer goes before the file because it was built on the file's stream.
    vcd_.reset();  // the trace of a chip nobody used is dropped
    vcdFile_.reset();
    return;
  }
  out.write("eeprom" + suffix + ".txt", formatEepromImage(chip_.image()));

  // Decoded instructions and broken timing rules, in time order.
  std::vector<std::pair<Time, std::string>> lines;
  for (const EepromLogEntry& e : chip_.log()) lines.emplace_back(e.time, formatLogLine(e));
  for (const TimingViolation& v : chip_.violations()) {
    char time[32];
    std::snprintf(time, sizeof time, "%.3f", static_cast<double>(v.time) / kMicrosecond);
    lines.emplace_back(v.time, std::string(time) + " TIMING " + v.text);
  }
  // Stable, so that an instruction stays ahead of a violation with the same time.
  std::stable_sort(lines.begin(), lines.end(), [](auto& a, auto& b) { return a.first < b.first; });
  auto log = out.create("eeprom" + suffix + ".log");
  for (auto& [time, line] : lines) log->stream() << line << "\n";
  log->commit();

  if (vcd_) {
    traceDoUntil(end);
    vcd_->finish(std::max(end, traced_));
    vcdFile_->commit();
  }
}

}  // namespace bench
