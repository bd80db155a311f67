#pragma once
// Typed keys written as lines of a key script (see key_script.h), so that a
// run at the terminal can be replayed with --keys.
//
// Calls:
//   keyScriptLine(at, codes)  "@SECONDS KEY": the time to the nanosecond, and
//                             the key by name (Enter, F1), as quoted text for
//                             a printable ASCII character, or as raw codes
//                             (0xNN; a two-code key without a name as two
//                             raw codes at one time, which reach the program
//                             as the key does)
#include <cstdint>
#include <string>
#include <vector>

#include "core/time.h"

namespace bench {

std::string keyScriptLine(Time at, const std::vector<uint8_t>& codes);

}  // namespace bench
