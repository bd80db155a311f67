/*
 * Checks which names count as records and which as their temporaries, the distinction the output
 * folder relies on when it decides what to remove.
 */
#include "output/record_names.h"

#include <gtest/gtest.h>

namespace bench {
namespace {

TEST(RecordNames, AreTheBenchsOwnAndNoOthers) {
  for (const char* name :
       {"program-1.json", "program-12.json", "ports.log", "line-1-1.log", "line-2-4.vcd", "uart-1-2.json", "eeprom.txt",
        "eeprom-3.log", "signals.vcd", "signals-2.vcd", "keyboard-10.json"})
    EXPECT_TRUE(isRecordName(name)) << name;
  // Near misses: a number that is 0 or has a leading zero, something after the extension, an
  // extension of another kind.
  for (const char* name : {"program-0.json", "program-01.json", "program-.json", "program-1.json~", "ports.log.bak",
                           "line-1-5.log", "line-1-1.txt", "line-1.log", "uart-1-1.log", "uart-1-5.json", "eeprom-.txt",
                           "eeprom.vcd", "keyboard", "notes.txt", ".eeprom.txt.pcbench-tmp"})
    EXPECT_FALSE(isRecordName(name)) << name;
}

TEST(RecordNames, TemporariesAreKnownByTheirRecord) {
  EXPECT_TRUE(isRecordOrTemporaryName(temporaryName("eeprom.txt")));
  EXPECT_TRUE(isRecordOrTemporaryName("ports.log"));
  // A temporary name counts only if the name inside it is a record's.
  EXPECT_FALSE(isRecordOrTemporaryName(temporaryName("notes.txt")));
  EXPECT_FALSE(isRecordOrTemporaryName(".pcbench-tmp"));
}

}  // namespace
}  // namespace bench
