/*
 * Renders a log entry as one line of text. formatLogLine puts the time and the optional fields
 * into small buffers, takes the names from the two lookup functions and appends the outcome.
 */
#include "devices/eeprom93c46/eeprom93c46_log.h"

#include <cstdio>

namespace bench {

std::string_view instructionName(EepromLogEntry::Instruction instruction) {
  using I = EepromLogEntry::Instruction;
  switch (instruction) {
    case I::Read: return "READ";
    case I::Write: return "WRITE";
    case I::Erase: return "ERASE";
    case I::Ewen: return "EWEN";
    case I::Ewds: return "EWDS";
    case I::Wral: return "WRAL";
    case I::Eral: return "ERAL";
  }
  return "?";
}

std::string_view ignoredReasonName(EepromLogEntry::Ignored reason) {
  using R = EepromLogEntry::Ignored;
  switch (reason) {
    case R::WritingDisabled: return "writing-disabled";
    case R::Busy: return "busy";
    case R::IncompleteFrame: return "incomplete-frame";
    case R::PowerLost: return "power-lost";
  }
  return "?";
}

std::string formatLogLine(const EepromLogEntry& entry) {
  char time[32];
  // Quotient and remainder split the nanoseconds: 1234567 gives 1234 and 567. The remainder is
  // padded to three digits, so 7 ns reads 0.007 and not 0.7.
  std::snprintf(time, sizeof time, "%lld.%03lld", static_cast<long long>(entry.time / kMicrosecond),
                static_cast<long long>(entry.time % kMicrosecond));
  // The dash stays unless the entry has an address; address 0 is a value and prints as 0x00.
  char address[8] = "-";
  if (entry.address) std::snprintf(address, sizeof address, "0x%02x", *entry.address);
  char data[8] = "-";
  if (entry.data) std::snprintf(data, sizeof data, "0x%04x", *entry.data);

  std::string line =
      std::string(time) + ' ' + std::string(instructionName(entry.instruction)) + ' ' + address + ' ' + data;
  if (entry.ignored) line += " ignored " + std::string(ignoredReasonName(*entry.ignored));
  else line += " done";
  return line;
}

}  // namespace bench
