#pragma once
// Keys as the terminal reports them (through ncurses) turned into the codes a
// PC keyboard gives a DOS program.
//
// Principles of operation:
// - A press gives one code (a character of code page 866 or a control code:
//   Enter 13, Esc 27, Backspace 8, Tab 9, Ctrl-A..Ctrl-Z 1..26) or two codes,
//   0 and the key's scan code (arrows, Home, End, PgUp, PgDn, Ins, Del,
//   F1..F12, each alone or with Shift, Ctrl or Alt; Shift-Tab, Ctrl-@, and
//   Alt with a letter, a digit, - or =). With several modifiers held, Alt
//   wins over Ctrl, and Ctrl over Shift, as on the PC.
// - ncurses recognises the sequences the terminal's terminfo entry names, in
//   the cursor mode it asked for. Keys it names beyond the classic set
//   (xterm's Ctrl-Up, F13 and up) are looked up again as the sequence they
//   stand for (keybound), so that F13 is Shift-F1 on xterm and Shift-F3 on
//   the Linux console, as those terminals send them.
// - Sequences ncurses lets through (a terminal that sends the other cursor
//   mode's form, or sends more than its entry says) are decoded here from
//   their published forms: CSI (Esc [) with parameters and a final byte,
//   xterm's modifier parameter (Esc [ 1 ; 5 A is Ctrl-Up), the VT220 and
//   rxvt forms (Esc [ 1 ~ .. Esc [ 34 ~, rxvt's ^ $ @ finals and lower-case
//   arrows), the Linux console's F1..F5 (Esc [ [ A .. E), and SS3 (Esc O)
//   for the cursor keys, F1..F4 and the application keypad, whose keys give
//   the characters printed on them.
// - A terminal sends Alt+key as Esc followed at once by the key. An Esc with
//   a key right behind it (read without waiting) is therefore Alt: letters,
//   digits, - and = give the PC's Alt code, a function key its Alt code.
// - Whatever gives no PC code (a sequence not decoded, a key or character
//   the PC keyboard does not have, Alt with a key that has no Alt code) is
//   counted, never typed as characters: the terminal rings the bell for it.
//
// Calls:
//   feed(kind, key, presses)  one report of get_wch (OK or KEY_CODE_YES)
//   idle(presses)             nothing more is waiting: a lone Esc is Esc,
//                             Esc O alone Alt-O, a sequence cut short is
//                             not decoded
//   takeUndecoded()           how many reports gave nothing since the last
//                             call
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

using KeyPress = std::vector<uint8_t>;

class KeyDecoder {
 public:
  void feed(int kind, uint32_t key, std::vector<KeyPress>& presses);
  void idle(std::vector<KeyPress>& presses);
  int takeUndecoded();

 private:
  enum class State : uint8_t { Ground, AfterEsc, InSequence };
  void ground(int kind, uint32_t key, bool alt, std::vector<KeyPress>& presses);
  void sequenceByte(uint8_t byte, std::vector<KeyPress>& presses);
  void give(KeyPress press, std::vector<KeyPress>& presses);

  static constexpr size_t kLongest = 16;  // longer than any key's sequence
  State state_ = State::Ground;
  char sequence_[kLongest];  // what followed Esc, in a sequence not yet complete
  size_t length_ = 0;
  int undecoded_ = 0;
};

// The press that a key's sequence, the bytes after its Esc ("[1;5A", "OP"),
// stands for, with `modifiers` (xterm's: 1 Shift, 2 Alt, 4 Ctrl) added;
// empty when it is no key the PC keyboard has.
KeyPress sequencePress(std::string_view afterEsc, int modifiers);

}  // namespace platform
