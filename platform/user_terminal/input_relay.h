#pragma once
// The terminal's input, taken the moment it arrives: a SIGIO handler reads
// the terminal and passes the bytes on through a pipe, which ncurses reads in
// its place. Only this way does the leave key (Ctrl-]) work while the
// program polls a port and never looks at the keyboard.
//
// Principles of operation:
// - The terminal is read through a descriptor of its own, non-blocking, so
//   its output side keeps blocking writes.
// - With `leaveKey`, a Ctrl-] ends the process on the spot: the terminal is
//   restored (terminal_restore.h) and the process exits with status 130, as
//   an interrupted program does. Only this process ends, not the shell or a
//   pipeline around it, and what it already wrote is all out. Without it
//   Ctrl-] is passed on like any other byte.
// - When the program does not read its keys, the pipe fills and later bytes
//   are dropped, as a PC's keyboard buffer drops keys when full.
//
// Calls:
//   startInputRelay(tty, leaveKey)  starts relaying; the descriptor to read
//                                   the terminal's bytes from, -1 on failure
//   relayTypedAhead()               relays what the terminal holds now: once
//                                   its line editing is off, keys typed
//                                   before the program started (a line not
//                                   yet ended) become readable without a
//                                   signal for them
//   stopInputRelay()                stops and closes both descriptors
namespace platform {

int startInputRelay(int tty, bool leaveKey);
void relayTypedAhead();
void stopInputRelay();

}  // namespace platform
