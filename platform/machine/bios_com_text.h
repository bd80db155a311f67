#pragma once
// The BIOS COM table written as four hexadecimal words, "3f8,2f8,0,0", as the
// --bios-com option of pcbench and pcrun takes it.
#include <cstdint>
#include <string>

namespace platform {

// Fills `words` and returns an empty string, or returns one line saying what
// is wrong (words is then left partly filled).
std::string parseBiosComText(const std::string& text, uint16_t words[4]);

}  // namespace platform
