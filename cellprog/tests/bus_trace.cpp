/*
 * Turns the text of a port log into bus activity that tests can compare. parsePortLog yields timed
 * accesses, stretchNs cuts out a time window and pairs reads of the data register with their
 * writes, and the resulting BusStretch derives clocked bits and final levels from those pairs.
 * namesOnLatch builds the expected text through the same naming code as the observed one, so both
 * sides treat unchanged lines alike.
 */
#include "bus_trace.h"

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace cellprog_test {

namespace {

constexpr uint16_t kData = 0x378;
constexpr uint16_t kStatus = 0x379;

int64_t parseMicroseconds(const std::string& text) {
  const std::size_t dot = text.find('.');
  int64_t ns = std::stoll(text.substr(0, dot)) * 1000;
  // The fraction is padded or cut to three digits: "12.5" gives 12000 + 500 = 12500 ns, and digits
  // past the third are dropped.
  if (dot != std::string::npos) ns += std::stoll((text.substr(dot + 1) + "000").substr(0, 3));
  return ns;
}

std::string nameOf(uint8_t read, uint8_t written) {
  static const char* const kLines[] = {"CS", "SK", "DI"};
  const uint8_t changed = read ^ written;
  if (changed == 0) return "=";
  for (int bit = 0; bit < 3; ++bit) {
    // Matches only when exactly one bit differs: read 0x18 and written 0x19 differ by 0x01, which
    // gives "CS1".
    if (changed == (1 << bit)) return kLines[bit] + std::to_string((written >> bit) & 1);
  }
  char text[8];
  std::snprintf(text, sizeof text, "?%02x", written);
  return text;
}

BusStretch stretchNs(const std::vector<PortAccess>& accesses, int64_t from, int64_t to) {
  BusStretch s;
  for (const PortAccess& a : accesses)
    if (a.ns >= from && a.ns < to) s.accesses.push_back(a);
  for (std::size_t k = 0; k < s.accesses.size(); ++k) {
    const PortAccess& a = s.accesses[k];
    if (a.port == kData) ++(a.out ? s.writes378 : s.reads378);
    if (a.port == kStatus && !a.out) ++s.statusReads;
    if (a.port != kData || a.out) continue;
    // The write must be the very next access in the window, so a window that ends between a read
    // and its write throws too. A write with no read before it is counted in writes378 but makes
    // no setting.
    if (k + 1 == s.accesses.size() || !s.accesses[k + 1].out || s.accesses[k + 1].port != kData)
      throw std::runtime_error("a read of 0x378 at " + std::to_string(a.ns) + " ns without its write");
    s.settings.push_back({a.ns, a.value, s.accesses[k + 1].value});
  }
  return s;
}

}  // namespace

std::vector<PortAccess> parsePortLog(const std::vector<std::string>& lines) {
  std::vector<PortAccess> accesses;
  for (const std::string& line : lines) {
    std::istringstream fields(line);
    std::string time, program, what, port, value;
    fields >> time >> program >> what >> port >> value;
    // Lines with too few fields leave these strings empty and are skipped here, before any number
    // is parsed.
    if (program != "1" || (what != "in" && what != "out")) continue;
    accesses.push_back({parseMicroseconds(time), what == "out", static_cast<uint16_t>(std::stoul(port, nullptr, 16)),
                        static_cast<uint8_t>(std::stoul(value, nullptr, 16))});
  }
  return accesses;
}

std::string settingNames(const std::vector<LineSetting>& settings) {
  std::string names;
  for (const LineSetting& s : settings) names += (names.empty() ? "" : " ") + nameOf(s.read, s.written);
  return names;
}

std::string namesOnLatch(const std::string& ops, uint8_t latch) {
  std::vector<LineSetting> settings;
  std::istringstream in(ops);
  for (std::string op; in >> op;) {
    const int bit = op.substr(0, 2) == "CS" ? 0 : op.substr(0, 2) == "SK" ? 1 : 2;
    const uint8_t mask = static_cast<uint8_t>(1 << bit);
    const uint8_t written = op[2] == '1' ? latch | mask : latch & ~mask;
    settings.push_back({0, latch, written});
    // Carrying the byte forward makes a repeated level show as "=": on latch 0x18, "CS1 CS1" gives
    // "CS1 =".
    latch = written;
  }
  return settingNames(settings);
}

BusStretch stretch(const std::vector<PortAccess>& accesses, double fromSeconds, double toSeconds) {
  return stretchNs(accesses, static_cast<int64_t>(fromSeconds * 1e9), static_cast<int64_t>(toSeconds * 1e9));
}

std::vector<BusStretch> instructions(const std::vector<PortAccess>& accesses) {
  std::vector<int64_t> starts;
  // Accesses before the first rise of CS belong to no stretch; the last stretch runs to the end of
  // the log.
  for (const LineSetting& s : stretchNs(accesses, 0, INT64_MAX).settings)
    if (!(s.read & 0x01) && (s.written & 0x01)) starts.push_back(s.ns);
  std::vector<BusStretch> found;
  for (std::size_t k = 0; k < starts.size(); ++k)
    found.push_back(stretchNs(accesses, starts[k], k + 1 < starts.size() ? starts[k + 1] : INT64_MAX));
  return found;
}

std::string BusStretch::risingEdgeBits() const {
  std::string bits;
  for (const LineSetting& s : settings) {
    // A setting that finds SK already high adds no bit, as with the leading pulse after a WRITE.
    const bool rising = !(s.read & 0x02) && (s.written & 0x02);
    if (rising && (s.written & 0x01)) bits += (s.written & 0x04) ? '1' : '0';
  }
  return bits;
}

uint8_t BusStretch::endLevels() const {
  if (settings.empty()) throw std::runtime_error("no line setting in this stretch");
  return settings.back().written & 0x07;
}

std::string bits16(uint16_t word) {
  std::string bits;
  for (int bit = 15; bit >= 0; --bit) bits += ((word >> bit) & 1) ? '1' : '0';
  return bits;
}

std::string bits6(uint8_t address) { return bits16(address & 0x3F).substr(10); }

}  // namespace cellprog_test
