#pragma once
// The user's terminal as a PC's text screen and keyboard, through ncursesw.
//
// Principles of operation:
// - Opened on the controlling terminal (/dev/tty), so standard input and
//   output may be redirected. The locale (UTF-8) and the terminal type are
//   checked before anything on the terminal changes: a failure leaves it as
//   it was and says why in one line.
// - Raw input: every key reaches the program, Ctrl-C as 3, no signal keys,
//   no flow control. Input is taken as it arrives (see input_relay.h): with
//   `leaveKey` Ctrl-] ends the process at once with the terminal restored,
//   whatever the program is doing; without it Ctrl-] arrives as the code 29.
// - The 80 by 25 screen is drawn at the top left, only what changed since the
//   last drawing; a smaller terminal shows a message instead until it is
//   resized. A resize clears the terminal, and everything is drawn anew.
// - Restored by restore(), the destructor, exit and the signals (see
//   terminal_restore.h); the screen given to leaveOnRestore() stays visible.
//
// Calls:
//   open(leaveKey, error)   the terminal; nullptr and one line in `error`
//   drawScreen(screen)      the screen at the top left; false when the
//                           terminal is too small (the message shows instead)
//   drawText(row, column, text)  UTF-8 text at a 0-based position, cut to the
//                                row, the rest of it cleared (a panel beside
//                                the screen)
//   showStatus(text)        UTF-8 text on the row under the screen when the
//                           terminal has one, or else on its status line (its
//                           title) where terminfo declares one; kept there
//                           across resizes, drawn again only when it changes
//   present(screen)         cursor where the screen has it, the bell if it
//                           rang since, and the terminal brought up to date
//                           (when anything was drawn or moved)
//   ring()                  the bell, at once
//   takeKeys()              the key presses waiting, decoded; never waits.
//                           The bell rings for what gave no key
//   redrawDue()             a resize cleared the terminal since the last drawing
//   waitForInput(ms)        returns when input may be waiting, or after ms
//   inputDescriptor()       readable when input may be waiting (-1 once restored)
//   rows(), columns()       the terminal's size
//   leaveOnRestore(screen)  the screen left as text after restoring (nullptr: none)
//   restore(how, why)       as found; later calls, and every other call, do
//                           nothing. `how` and `why` are for the end line
//                           (terminal_restore.h)
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "user_terminal/key_decoder.h"

namespace platform {

class Terminal {
 public:
  static std::unique_ptr<Terminal> open(bool leaveKey, std::string& error);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool drawScreen(const Screen& screen);
  void drawText(int row, int column, std::string_view text);
  void present(const Screen& screen);
  void ring();
  void showStatus(std::string_view text);
  std::vector<KeyPress> takeKeys();
  bool redrawDue() const { return redrawDue_; }
  void waitForInput(int ms);
  int inputDescriptor() const { return done_ ? -1 : fileno(in_); }
  int rows() const;
  int columns() const;
  void leaveOnRestore(const Screen* screen);
  void restore(const char* how = "exit", const char* why = "");

 private:
  Terminal(std::FILE* out, std::FILE* in, void* curses);
  bool fits() const;
  void drawStatus();
  void showStatusLine(std::string_view text);

  std::FILE* out_;
  std::FILE* in_;  // the input relay's pipe
  void* curses_;   // the ncurses SCREEN
  bool done_ = false;
  bool redrawDue_ = true;
  bool rowsValid_ = false;  // shown_ holds what the terminal shows
  bool changed_ = true;     // drawn since the terminal was last brought up to date
  uint8_t shown_[kRows][kColumns];
  std::string status_;         // what showStatus() was given
  bool statusWanted_ = false;  // showStatus() was called
  bool statusDrawn_ = false;   // status_ is shown at the terminal's present size
  std::string statusLine_;     // what the terminal's status line shows
  const Screen* bellScreen_ = nullptr;
  uint32_t bells_ = 0;
  KeyDecoder decoder_;
};

}  // namespace platform
