#pragma once
// Text from outside (a script's token, a file name) as an error line may
// show it: control bytes, DEL, C1 controls and bytes that are not UTF-8
// become \xNN, so nothing in it can act on the user's terminal, and text
// longer than `most` bytes is cut short, ending in "...".
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

inline constexpr size_t kShownTokenBytes = 40;

std::string shownText(std::string_view text, size_t most = kShownTokenBytes);

}  // namespace platform
