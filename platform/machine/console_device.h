#pragma once
// The console of a program on a real PC: the user's terminal, drawn from the
// program's screen model, and its keyboard as DOS key codes. The real
// machine hands every console call to it.
//
// Principles of operation:
// - Opened once, before the program starts and before any port is touched;
//   when it cannot be opened nothing on the terminal has changed.
// - Whatever way the process ends (exit, return from main, the immediate
//   termination, a signal, a crash), the terminal is restored with the last
//   screen left visible, and nothing the program printed is lost. Exit and
//   the signals restore it by themselves; a machine that ends the process
//   with _exit calls restore() first.
// - Ctrl-] leaves at once, whatever the program is doing (polling a port, in
//   delay): the terminal is restored and the process exits with status 130.
// - A status row under the screen (or the terminal's status line, on a
//   terminal of 25 rows) shows what the machine gives it: the way out and
//   the devices.
// - After the last screen, one line says how the program ended, whichever
//   way it did: "[comchat ended: exit, at 12.500000 s]" (console/end_line.h).
// - Standard output that is not the terminal gets what the program printed
//   as UTF-8 text, written before standardOutput() returns.
// - It catches SIGIO (the terminal's input) and ncurses catches SIGWINCH, so
//   a sleep of the machine may end early with EINTR and must go on.
//
// Calls:
//   openConsoleDevice(screen, error)  the console for this process, showing
//                                     `screen`; nullptr and one line in
//                                     `error` when it cannot be opened
//   screenChanged()          the screen model was written: show it
//   standardOutput(bytes)    CP866 bytes the program wrote to standard
//                            output, after the screen model took them
//   keyWaiting()             a key code is waiting (kbhit); never waits
//   waitForInput(device, ns) nothing for the program to do: returns when a
//                            key is waiting, `device` (a descriptor, or -1)
//                            has input or hangs up, a signal came, or after
//                            ns nanoseconds; at once when a key is waiting
//   readKey()                waits for the next key code, showing the screen
//                            first (scanf's echo is drawn while typing)
//   showStatus(text)         the status row's text, shown now
//   restore(how, why)        leaves the terminal as it was found, the last
//                            screen and the end line left on it; later calls
//                            do nothing
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "console/key_input.h"
#include "console/screen.h"

namespace platform {

class ConsoleDevice : public KeyInput {
 public:
  virtual void screenChanged() = 0;
  virtual void standardOutput(std::string_view bytes) = 0;
  virtual bool keyWaiting() = 0;
  virtual void waitForInput(int device, int64_t ns) = 0;
  virtual void showStatus(std::string_view text) = 0;
  virtual void restore(const char* how, const char* why) = 0;
};

std::unique_ptr<ConsoleDevice> openConsoleDevice(Screen& screen, std::string& error);

}  // namespace platform
