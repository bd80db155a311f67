#pragma once
// What the 93C46 model records for each instruction it decoded, and its text
// form, one line per instruction:
//
//   <time in µs> <name> <address> <data> done
//   <time in µs> <name> <address> <data> ignored <reason>
//
// The time has three decimals (nanoseconds); the address is 0x and two hex
// digits, the data 0x and four hex digits, "-" where there is none. Names are
// READ, WRITE, ERASE, EWEN, EWDS, WRAL, ERAL; reasons are writing-disabled,
// busy, incomplete-frame and power-lost.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/time.h"

namespace bench {

struct EepromLogEntry {
  enum class Instruction { Read, Write, Erase, Ewen, Ewds, Wral, Eral };
  enum class Ignored {
    WritingDisabled,  // WRITE, ERASE, WRAL, ERAL before EWEN or after EWDS
    Busy,             // the start bit came during a programming cycle
    IncompleteFrame,  // CS fell before all 16 data bits of WRITE or WRAL
    PowerLost,        // the supply went off before the instruction was carried out
  };

  Time time;  // when the chip acted on it or gave it up
  Instruction instruction;
  std::optional<uint8_t> address;  // READ, WRITE, ERASE
  std::optional<uint16_t> data;    // WRITE and WRAL: the word sent; READ: the word read
  std::optional<Ignored> ignored;  // empty when carried out
};

std::string_view instructionName(EepromLogEntry::Instruction instruction);
std::string_view ignoredReasonName(EepromLogEntry::Ignored reason);
std::string formatLogLine(const EepromLogEntry& entry);

}  // namespace bench
