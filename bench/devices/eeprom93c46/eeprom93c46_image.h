#pragma once
// The contents of a 93C46 in 16-bit organisation and their text form: 64
// words of four hexadecimal digits, cell 0 first, separated by blanks, tabs
// and line ends. formatEepromImage writes eight words a line in lower case;
// parseEepromImage takes either case and throws std::runtime_error with one
// line naming the word and what is wrong with it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace bench {

inline constexpr std::size_t kEepromCells = 64;
using EepromImage = std::array<uint16_t, kEepromCells>;

// An erased chip: every bit set.
EepromImage erasedEepromImage();

EepromImage parseEepromImage(std::string_view text);
std::string formatEepromImage(const EepromImage& image);

}  // namespace bench
