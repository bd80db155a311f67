/*
 * Cuts the text at its commas and converts the pieces in order, stopping at the first bad one.
 */
#include "machine/bios_com_text.h"

#include <cstdlib>

namespace platform {

std::string parseBiosComText(const std::string& text, uint16_t words[4]) {
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    size_t end = text.find(',', start);
    // Words 0 to 2 must end at a comma and word 3 must not.
    if ((i < 3) != (end != std::string::npos))
      return "--bios-com wants four hexadecimal words separated by commas: " + text;
    std::string word = text.substr(start, end == std::string::npos ? end : end - start);
    char* rest = nullptr;
    unsigned long value = std::strtoul(word.c_str(), &rest, 16);
    // strtoul by itself would skip leading blanks and accept a sign.
    if (word.empty() || *rest != '\0' || value > 0xFFFF || word.find_first_of("+- \t") != std::string::npos)
      return "--bios-com: not a hexadecimal word: '" + word + "'";
    words[i] = static_cast<uint16_t>(value);
    start = end + 1;
  }
  return {};
}

}  // namespace platform
