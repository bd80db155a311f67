#pragma once
// UTF-8 text to code points, strictly: overlong forms, surrogates, code
// points past U+10FFFF and cut-off sequences are not UTF-8.
//
// Calls:
//   decodeUtf8(text)  the code points of text, nothing when it is not UTF-8
#include <optional>
#include <string>
#include <string_view>

namespace bench {

std::optional<std::u32string> decodeUtf8(std::string_view text);

}  // namespace bench
