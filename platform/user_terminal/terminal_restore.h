#pragma once
// The way back to the terminal as it was found, ready before the terminal is
// changed and safe to take from a signal handler.
//
// Principles of operation:
// - Armed once the terminal is open: its descriptor, the settings saved
//   before anything changed and the bytes that undo what the screen library
//   sent (alternate screen, keypad mode, hidden cursor, attributes), worked
//   out in advance.
// - Taken at most once, by whichever comes first: the owner, exit (an atexit
//   handler), or a signal that ends the process (SIGINT, SIGTERM, SIGHUP,
//   SIGQUIT, SIGPIPE, and the crashes SIGSEGV, SIGBUS, SIGFPE, SIGILL,
//   SIGABRT). A signal's handler restores, then lets the signal end the
//   process as it would have. A signal the process ignored stays ignored,
//   but SIGINT, which the terminal's leave key may send.
// - Taking it uses only write and tcsetattr on memory prepared beforehand,
//   then writes the screen named by leaveOnTerminal() as plain text, so the
//   last screen stays visible below the shell's earlier lines, and, once
//   sayEndOnRestore() asked for it, the line that says how the process
//   ended (console/end_line.h): whoever restores says how (a signal's handler
//   names the signal, exit says exit).
//
// Calls:
//   armTerminalRestore(fd, saved, resetBytes)  ready the way back; installs
//                                              the handlers on first use
//   leaveOnTerminal(screen)   the screen written out after restoring; nullptr
//                             for none. It must stay valid while armed.
//   sayEndOnRestore(name)     the end line of the program `name` follows the
//                             screen, its time counted from this call
//   restoreTerminal(how, why) restores now unless already done; true if it
//                             did. `how` and `why` go into the end line
#include <termios.h>

#include <string_view>

#include "console/screen.h"

namespace platform {

void armTerminalRestore(int fd, const termios& saved, std::string_view resetBytes);
void leaveOnTerminal(const Screen* screen);
void sayEndOnRestore(const char* name);
bool restoreTerminal(const char* how = "exit", const char* why = "");

}  // namespace platform
