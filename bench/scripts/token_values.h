#pragma once
// Values both script languages write the same way.
//
// Calls:
//   hexByte(text)               the byte of exactly two hex digits (either
//                               case), nothing for any other text
//   atTime(token, fileName)     the virtual time of an @SECONDS token, such
//                               as @1.5; throws ScriptError when it is none
//   textBytes(token, fileName, toCp866)
//                               the code page 866 bytes of a quoted string's
//                               UTF-8 text; throws ScriptError for text that
//                               is not UTF-8 or a character without a byte
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/time.h"
#include "scripts/tokenizer.h"

namespace bench {

std::optional<uint8_t> hexByte(std::string_view text);
Time atTime(const Token& token, std::string_view fileName);

// A character's code page 866 byte, or -1 when it has none.
using ToCp866 = int (*)(char32_t);
std::vector<uint8_t> textBytes(const Token& token, std::string_view fileName, ToCp866 toCp866);

}  // namespace bench
