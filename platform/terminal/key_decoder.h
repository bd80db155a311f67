#pragma once
// Keys as the terminal reports them (through ncurses) turned into the codes a
// PC keyboard gives a DOS program.
//
// Principles of operation:
// - A press gives one code (a character of code page 866 or a control code:
//   Enter 13, Esc 27, Backspace 8, Tab 9, Ctrl-A..Ctrl-Z 1..26) or two codes,
//   0 and the key's scan code (arrows, Home, End, PgUp, PgDn, Ins, Del,
//   F1..F12, Shift-Tab, Ctrl-@, and Alt with a letter, a digit, - or =).
// - A terminal sends Alt+key as Esc followed at once by the key. An Esc with
//   a key right behind it (read without waiting) is therefore Alt: letters,
//   digits, - and = give the PC's Alt code, other Alt keys are dropped. An
//   escape sequence that ncurses did not recognise (Esc [ ... or Esc O x) is
//   dropped whole, never typed as characters.
// - Characters outside code page 866 and keys without a PC code are dropped.
//
// Calls:
//   feed(kind, key, presses)  one report of get_wch (OK or KEY_CODE_YES)
//   idle(presses)             nothing more is waiting: a lone Esc is Esc
#include <cstdint>
#include <vector>

namespace platform {

using KeyPress = std::vector<uint8_t>;

class KeyDecoder {
 public:
  void feed(int kind, uint32_t key, std::vector<KeyPress>& presses);
  void idle(std::vector<KeyPress>& presses);

 private:
  enum class State : uint8_t { Ground, AfterEsc, InCsi, InSs3 };
  void ground(int kind, uint32_t key, std::vector<KeyPress>& presses);
  State state_ = State::Ground;
};

}  // namespace platform
