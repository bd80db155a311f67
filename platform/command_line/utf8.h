#pragma once
// UTF-8 text to code points, strictly: overlong forms, surrogates, code
// points past U+10FFFF and cut-off sequences are not UTF-8.
//
// Calls:
//   decodeUtf8(text)          the code points of text, nothing when it is not UTF-8
//   nextCodePoint(text, at)   the code point whose sequence starts at `at`,
//                             moving `at` past it; nothing when none does
//                             (then `at` is left where it was)
#include <optional>
#include <string>
#include <string_view>

namespace platform {

std::optional<std::u32string> decodeUtf8(std::string_view text);
std::optional<char32_t> nextCodePoint(std::string_view text, size_t& at);

}  // namespace platform
