#pragma once
// The names the bench gives its records in the output folder, and the
// temporary names they are written under until complete:
//   program-N.json  ports.log  line-N-K.log  line-N-K.vcd
//   eeprom.txt  eeprom.log  signals.vcd  keyboard.json, each also with -N
//   before the extension
//   .NAME.pcbench-tmp  a record NAME still being written
#include <string>
#include <string_view>

namespace bench {

bool isRecordName(std::string_view name);
// Also true for a temporary name that a run ended before renaming.
bool isRecordOrTemporaryName(std::string_view name);
std::string temporaryName(std::string_view record);

}  // namespace bench
