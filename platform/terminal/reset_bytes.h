#pragma once
// The bytes that undo what ncurses set up on the current terminal (its
// attributes, the cursor's visibility, keypad mode and the alternate screen),
// with their padding worked out now, since a signal handler cannot. On a
// terminal without an alternate screen they clear it instead, so the text
// written after them stands alone.
#include <string>

namespace platform {

std::string resetBytes();

}  // namespace platform
