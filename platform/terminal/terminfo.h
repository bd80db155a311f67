#pragma once
// What the terminfo database says about the user's terminal.
//
// Calls:
//   terminfoKnows(type)  the database has an entry for the type; asked before
//                        ncurses starts, since a failed start leaks in ncurses
//   resetBytes()         the bytes that undo what ncurses set up on the
//                        current terminal (attributes, the cursor's
//                        visibility, keypad mode, the alternate screen), with
//                        their padding worked out now, since a signal handler
//                        cannot. Without an alternate screen they clear the
//                        terminal instead, so the text written after them
//                        stands alone.
#include <string>

namespace platform {

bool terminfoKnows(const char* type);
std::string resetBytes();

}  // namespace platform
