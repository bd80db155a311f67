#pragma once
// Values both script languages write the same way.
//
// Calls:
//   hexByte(text)               the byte of exactly two hex digits (either
//                               case), nothing for any other text
//   atTime(token, fileName)     the virtual time of an @SECONDS token, such
//                               as @1.5; throws ScriptError when it is none
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/time.h"
#include "scripts/tokenizer.h"

namespace bench {

std::optional<uint8_t> hexByte(std::string_view text);
Time atTime(const Token& token, std::string_view fileName);

}  // namespace bench
