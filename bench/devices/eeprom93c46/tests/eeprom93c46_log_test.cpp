/*
 * Checks the log line format by running formatLogLine over a table of entries and comparing the
 * full text. Between them the cases use all the instruction names and all the ignored reasons.
 */
#include "devices/eeprom93c46/eeprom93c46_log.h"

#include <gtest/gtest.h>

namespace bench {
namespace {

using Instruction = EepromLogEntry::Instruction;
using Ignored = EepromLogEntry::Ignored;

TEST(EepromLogLine, GivesTimeInMicrosecondsThenTheFields) {
  struct Case {
    EepromLogEntry entry;
    const char* line;
  };
  // The values probe padding and empty fields: 7 ns must give 0.007, 0x00a5 must keep its leading
  // zeros, and address 0 must print as 0x00 while a missing one prints as a dash.
  const Case cases[] = {
      {{1'234'567, Instruction::Read, 5, 0x8001, std::nullopt}, "1234.567 READ 0x05 0x8001 done"},
      {{640'000'000, Instruction::Ewen, std::nullopt, std::nullopt, std::nullopt}, "640000.000 EWEN - - done"},
      {{7, Instruction::Write, 63, 0x00a5, Ignored::WritingDisabled},
       "0.007 WRITE 0x3f 0x00a5 ignored writing-disabled"},
      {{1000, Instruction::Wral, std::nullopt, 0xffff, Ignored::Busy}, "1.000 WRAL - 0xffff ignored busy"},
      {{2000, Instruction::Write, 4, std::nullopt, Ignored::IncompleteFrame},
       "2.000 WRITE 0x04 - ignored incomplete-frame"},
      {{3000, Instruction::Eral, std::nullopt, std::nullopt, Ignored::PowerLost}, "3.000 ERAL - - ignored power-lost"},
      {{0, Instruction::Erase, 0, std::nullopt, std::nullopt}, "0.000 ERASE 0x00 - done"},
      {{0, Instruction::Ewds, std::nullopt, std::nullopt, std::nullopt}, "0.000 EWDS - - done"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatLogLine(c.entry), c.line);
}

}  // namespace
}  // namespace bench
