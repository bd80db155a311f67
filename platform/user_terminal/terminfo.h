#pragma once
// What the terminfo database says about the user's terminal.
//
// Calls:
//   unusableTerminal(type)  why a terminal of that type cannot show the screen
//                           (no entry in the database, or no way to place the
//                           cursor), empty when it can; asked before ncurses
//                           starts, since a failed start leaks in ncurses
//   resetBytes()         the bytes that undo what ncurses set up on the
//                        current terminal (attributes, the cursor's
//                        visibility, keypad mode, the alternate screen), with
//                        their padding worked out now, since a signal handler
//                        cannot. Without an alternate screen they clear the
//                        terminal instead, so the text written after them
//                        stands alone. A terminal with a status line
//                        (its title) has it cleared too.
//   statusLineBytes(text)   the bytes that show `text` on the current
//                        terminal's status line, or empty when it has none
#include <string>
#include <string_view>

namespace platform {

std::string unusableTerminal(const char* type);
std::string resetBytes();
std::string statusLineBytes(std::string_view text);

}  // namespace platform
