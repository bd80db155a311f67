#pragma once
// cellprog's bus as its port log shows it: each line setting (a read of the
// data register 0x378 and the write that follows it), the samples of DO on
// 0x379, and the frame bits the chip takes on DI at the rising clock edges.
// The lines: CS bit 0, SK bit 1, DI bit 2 of 0x378.
#include <cstdint>
#include <string>
#include <vector>

namespace cellprog_test {

struct PortAccess {
  int64_t ns;  // virtual time
  bool out;
  uint16_t port;
  uint8_t value;
};

// Program 1's accesses in ports.log.
std::vector<PortAccess> parsePortLog(const std::vector<std::string>& lines);

struct LineSetting {
  int64_t ns;  // time of the read
  uint8_t read;
  uint8_t written;
};

// Writes "SK1 SK0 = DI1": the line a setting changed and its new level, "="
// for a write of the byte read (a line set to the level it had), "?xx" for a
// write that changes anything else.
std::string settingNames(const std::vector<LineSetting>& settings);

// The names settingNames gives for `ops` ("CS1 SK1 SK0 DI1 ...") applied one
// after another to a data register holding `latch`.
std::string namesOnLatch(const std::string& ops, uint8_t latch);

// The accesses with from <= time < to, and what they did to the bus.
struct BusStretch {
  std::vector<PortAccess> accesses;
  std::vector<LineSetting> settings;  // throws on a read of 0x378 without its write
  int reads378 = 0;
  int writes378 = 0;
  int statusReads = 0;

  // DI at each rising edge of SK while CS is high.
  std::string risingEdgeBits() const;
  // CS, SK and DI (bits 0 to 2) as the last setting left them.
  uint8_t endLevels() const;
};

BusStretch stretch(const std::vector<PortAccess>& accesses, double fromSeconds, double toSeconds);

// The log cut where a setting raises CS, as every instruction begins: one
// stretch per instruction, from its first line setting to the next one's.
std::vector<BusStretch> instructions(const std::vector<PortAccess>& accesses);

// "1011...": the bits of word from bit 15 down, or the six of an address from bit 5.
std::string bits16(uint16_t word);
std::string bits6(uint8_t address);

}  // namespace cellprog_test
