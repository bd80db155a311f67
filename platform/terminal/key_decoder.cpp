/*
 * Turns get_wch reports, one at a time, into key presses appended to the caller's vector. The
 * state lasts between reports because an Esc has no meaning until the next one: feed() holds it
 * back, and idle() settles it when nothing follows. A caller must therefore call idle() once its
 * reports run out, or a lone Esc would turn the next key into an Alt key.
 */
#include "terminal/key_decoder.h"

#include <curses.h>

#include "console/cp866.h"

namespace platform {

namespace {

constexpr uint32_t kEsc = 0x1B;
constexpr uint8_t kBackspace = 8;

// The scan code of a key ncurses names; 0 for none.
uint8_t functionKeyScan(uint32_t key) {
  switch (key) {
    case KEY_UP: return 0x48;
    case KEY_DOWN: return 0x50;
    case KEY_LEFT: return 0x4B;
    case KEY_RIGHT: return 0x4D;
    case KEY_HOME: case KEY_A1: return 0x47;  // A1, A3, C1, C3: the keypad's corners
    case KEY_END: case KEY_C1: return 0x4F;
    case KEY_PPAGE: case KEY_A3: return 0x49;
    case KEY_NPAGE: case KEY_C3: return 0x51;
    case KEY_BTAB: return 0x0F;
    case KEY_IC: return 0x52;
    case KEY_DC: return 0x53;
    case KEY_F(11): return 0x85;
    case KEY_F(12): return 0x86;
    default:
      if (key >= static_cast<uint32_t>(KEY_F(1)) && key <= static_cast<uint32_t>(KEY_F(10))) {
        // F1 gives 0x3B and F10 gives 0x3B + 9 = 0x44; F11 and F12 do not continue this run, hence
        // their own cases.
        return static_cast<uint8_t>(0x3B + key - KEY_F(1));
      }
      return 0;
  }
}

// The scan code of the key that types `key` with Alt held; 0 for none.
uint8_t altScan(uint32_t key) {
  static constexpr char kRows[][11] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static constexpr uint8_t kRowStart[] = {0x10, 0x1E, 0x2C};
  if (key >= 'A' && key <= 'Z') key += 'a' - 'A';
  for (int row = 0; row < 3; ++row) {
    for (int i = 0; kRows[row][i] != '\0'; ++i) {
      // Scan codes count up along a keyboard row, so the row's first code is enough: s is at index
      // 1 of the second row, 0x1E + 1 = 0x1F.
      if (static_cast<uint32_t>(kRows[row][i]) == key) return static_cast<uint8_t>(kRowStart[row] + i);
    }
  }
  if (key >= '1' && key <= '9') return static_cast<uint8_t>(0x78 + key - '1');
  if (key == '0') return 0x81;
  if (key == '-') return 0x82;
  if (key == '=') return 0x83;
  return 0;
}

}  // namespace

void KeyDecoder::ground(int kind, uint32_t key, std::vector<KeyPress>& presses) {
  // The kind must be tested first, since key codes and characters share numbers: 259 is KEY_UP as
  // a key code but a letter as a character.
  if (kind == KEY_CODE_YES) {
    if (key == static_cast<uint32_t>(KEY_BACKSPACE)) {
      presses.push_back({kBackspace});
    } else if (key == static_cast<uint32_t>(KEY_ENTER)) {
      presses.push_back({13});
    } else if (uint8_t scan = functionKeyScan(key); scan != 0) {
      presses.push_back({0, scan});
    }
    return;
  }
  if (key == kEsc) {
    state_ = State::AfterEsc;
    return;
  }
  if (key == 0x7F) {
    presses.push_back({kBackspace});
    return;
  }
  if (key == 0) {  // Ctrl-@ (Ctrl-2, Ctrl-Space): the PC gives its scan code too
    presses.push_back({0, 0x03});
    return;
  }
  int code = unicodeToCp866(static_cast<char32_t>(key));
  if (code >= 0) presses.push_back({static_cast<uint8_t>(code)});
}

void KeyDecoder::feed(int kind, uint32_t key, std::vector<KeyPress>& presses) {
  switch (state_) {
    case State::Ground:
      ground(kind, key, presses);
      return;
    case State::AfterEsc:
      // Ground is the default outcome; only another Esc, [ and O below set a different state.
      state_ = State::Ground;
      if (kind == KEY_CODE_YES) return;  // Alt with a function key
      if (key == kEsc) {
        // The first Esc is now known to be a key of its own, and the second is held back in turn:
        // Esc Esc followed by idle() gives two presses.
        presses.push_back({static_cast<uint8_t>(kEsc)});
        state_ = State::AfterEsc;
      } else if (key == '[') {
        state_ = State::InCsi;
      } else if (key == 'O') {
        state_ = State::InSs3;
      } else if (uint8_t scan = altScan(key); scan != 0) {
        presses.push_back({0, scan});
      }
      return;
    // In Esc [ 1 ; 5 Z the bytes 1, ; and 5 lie below 0x40 and keep the state; Z (0x5A) ends it.
    case State::InCsi:
      // Parameter and intermediate bytes run until a final byte.
      if (kind == KEY_CODE_YES || (key >= 0x40 && key <= 0x7E)) state_ = State::Ground;
      return;
    case State::InSs3:
      state_ = State::Ground;
      return;
  }
}

// An unfinished Esc [ or Esc O sequence is dropped here without a press.
void KeyDecoder::idle(std::vector<KeyPress>& presses) {
  if (state_ == State::AfterEsc) presses.push_back({static_cast<uint8_t>(kEsc)});
  state_ = State::Ground;
}

}  // namespace platform
