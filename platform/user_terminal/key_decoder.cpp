#include "user_terminal/key_decoder.h"

#include <curses.h>

#include <cstdlib>
#include <optional>

#include "console/cp866.h"

namespace platform {

namespace {

constexpr uint32_t kEsc = 0x1B;
constexpr uint8_t kBackspace = 8, kEnter = 13;
constexpr int kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8;  // xterm's modifier bits: parameter - 1

// The PC's keys with a scan code of their own, and their codes alone and
// with Shift, Ctrl or Alt (0: the PC gives none).
// clang-format off
enum class PcKey : uint8_t { Home, Up, PgUp, Left, Center, Right, End, Down, PgDn, Ins, Del, BackTab,
                             F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12 };
// clang-format on

struct ScanCodes {
  uint8_t plain, shift, ctrl, alt;
};

constexpr ScanCodes kScanCodes[] = {
    {0x47, 0x47, 0x77, 0x97}, {0x48, 0x48, 0x8D, 0x98}, {0x49, 0x49, 0x84, 0x99},  // Home Up PgUp
    {0x4B, 0x4B, 0x73, 0x9B}, {0x4C, 0x4C, 0x8F, 0x00}, {0x4D, 0x4D, 0x74, 0x9D},  // Left Center Right
    {0x4F, 0x4F, 0x75, 0x9F}, {0x50, 0x50, 0x91, 0xA0}, {0x51, 0x51, 0x76, 0xA1},  // End Down PgDn
    {0x52, 0x52, 0x92, 0xA2}, {0x53, 0x53, 0x93, 0xA3}, {0x0F, 0x0F, 0x00, 0x00},  // Ins Del Shift-Tab
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A},  // F1 .. F3
    {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D},
    {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x5C, 0x66, 0x70},
    {0x44, 0x5D, 0x67, 0x71}, {0x85, 0x87, 0x89, 0x8B}, {0x86, 0x88, 0x8A, 0x8C},  // F10 F11 F12
};

PcKey functionKey(int n) { return static_cast<PcKey>(static_cast<int>(PcKey::F1) + n - 1); }

KeyPress pcPress(PcKey key, int modifiers) {
  const ScanCodes& codes = kScanCodes[static_cast<int>(key)];
  uint8_t scan = (modifiers & (kAlt | kMeta)) ? codes.alt
                 : (modifiers & kCtrl)        ? codes.ctrl
                 : (modifiers & kShift)       ? codes.shift
                                              : codes.plain;
  if (scan == 0) return {};
  return {0, scan};
}

// The key ncurses names with one of its classic codes, with the modifiers
// the code stands for.
std::optional<PcKey> cursesKey(uint32_t key, int& modifiers) {
  switch (key) {
    case KEY_UP: return PcKey::Up;
    case KEY_DOWN: return PcKey::Down;
    case KEY_LEFT: return PcKey::Left;
    case KEY_RIGHT: return PcKey::Right;
    // clang-format off
    case KEY_HOME: case KEY_A1: return PcKey::Home;  // A1, A3, B2, C1, C3: the keypad's corners and centre
    case KEY_END: case KEY_C1: return PcKey::End;
    case KEY_PPAGE: case KEY_A3: return PcKey::PgUp;
    case KEY_NPAGE: case KEY_C3: return PcKey::PgDn;
    // clang-format on
    case KEY_B2: return PcKey::Center;
    case KEY_IC: return PcKey::Ins;
    case KEY_DC: return PcKey::Del;
    case KEY_BTAB: return PcKey::BackTab;
    default: break;
  }
  modifiers |= kShift;
  switch (key) {
    case KEY_SR: return PcKey::Up;
    case KEY_SF: return PcKey::Down;
    case KEY_SLEFT: return PcKey::Left;
    case KEY_SRIGHT: return PcKey::Right;
    case KEY_SHOME: return PcKey::Home;
    case KEY_SEND: return PcKey::End;
    case KEY_SPREVIOUS: return PcKey::PgUp;
    case KEY_SNEXT: return PcKey::PgDn;
    case KEY_SIC: return PcKey::Ins;
    case KEY_SDC: return PcKey::Del;
    default: break;
  }
  modifiers &= ~kShift;
  if (key >= static_cast<uint32_t>(KEY_F(1)) && key <= static_cast<uint32_t>(KEY_F(12)))
    return functionKey(static_cast<int>(key - KEY_F(0)));
  return std::nullopt;
}

// The press of a key ncurses reported, by its code or, for the codes beyond
// the classic set, by the sequence it stands for on this terminal.
KeyPress cursesPress(uint32_t key, int modifiers) {
  if (std::optional<PcKey> pc = cursesKey(key, modifiers)) return pcPress(*pc, modifiers);
  char* bound = keybound(static_cast<int>(key), 0);
  if (bound == nullptr) return {};
  KeyPress press;
  if (bound[0] == static_cast<char>(kEsc)) press = sequencePress(bound + 1, modifiers);
  std::free(bound);
  return press;
}

// The scan code of the key that types `key` with Alt held; 0 for none.
uint8_t altScan(uint32_t key) {
  static constexpr char kRows[][11] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static constexpr uint8_t kRowStart[] = {0x10, 0x1E, 0x2C};
  if (key >= 'A' && key <= 'Z') key += 'a' - 'A';
  for (int row = 0; row < 3; ++row) {
    for (int i = 0; kRows[row][i] != '\0'; ++i) {
      if (static_cast<uint32_t>(kRows[row][i]) == key) return static_cast<uint8_t>(kRowStart[row] + i);
    }
  }
  if (key >= '1' && key <= '9') return static_cast<uint8_t>(0x78 + key - '1');
  if (key == '0') return 0x81;
  if (key == '-') return 0x82;
  if (key == '=') return 0x83;
  return 0;
}

// The key of a VT220-style sequence Esc [ n ~ (rxvt's ^ $ @ finals too),
// with the Shift it implies for the Linux console's and rxvt's F13..F20.
std::optional<PcKey> numberedKey(int n, int& modifiers) {
  switch (n) {
    // clang-format off
    case 1: case 7: return PcKey::Home;  // 7 and 8: rxvt
    case 2: return PcKey::Ins;
    case 3: return PcKey::Del;
    case 4: case 8: return PcKey::End;
    case 5: return PcKey::PgUp;
    case 6: return PcKey::PgDn;
    case 11: case 12: case 13: case 14: case 15: return functionKey(n - 10);
    case 17: case 18: case 19: case 20: case 21: return functionKey(n - 11);
    case 23: case 24: return functionKey(n - 12);
    // clang-format on
    default: break;
  }
  // Shift-F3 .. Shift-F10, which the Linux console and rxvt send as F13..F20.
  static constexpr int kShifted[] = {25, 26, 28, 29, 31, 32, 33, 34};
  for (int i = 0; i < 8; ++i) {
    if (kShifted[i] == n) {
      modifiers |= kShift;
      return functionKey(3 + i);
    }
  }
  return std::nullopt;
}

// The key a letter final byte names, after CSI or SS3.
std::optional<PcKey> letterKey(char final) {
  switch (final) {
    case 'A': return PcKey::Up;
    case 'B': return PcKey::Down;
    case 'C': return PcKey::Right;
    case 'D': return PcKey::Left;
    case 'H': return PcKey::Home;
    case 'F': return PcKey::End;
    case 'E':
    case 'G': return PcKey::Center;  // G: the Linux console's keypad 5
    case 'P': return PcKey::F1;
    case 'Q': return PcKey::F2;
    case 'R': return PcKey::F3;
    case 'S': return PcKey::F4;
    case 'Z': return PcKey::BackTab;
    default: return std::nullopt;
  }
}

// The character an application keypad key types (Esc O p is its 0).
int keypadCharacter(char final) {
  if (final >= 'p' && final <= 'y') return '0' + (final - 'p');
  switch (final) {
    case 'M': return kEnter;
    case 'j': return '*';
    case 'k': return '+';
    case 'l': return ',';
    case 'm': return '-';
    case 'n': return '.';
    case 'o': return '/';
    case 'X': return '=';
    default: return -1;
  }
}

}  // namespace

KeyPress sequencePress(std::string_view s, int modifiers) {
  if (s.size() < 2 || (s[0] != '[' && s[0] != 'O')) return {};
  const bool csi = s[0] == '[';
  const char final = s.back();
  if (csi && s.size() == 3 && s[1] == '[') {  // the Linux console's F1..F5
    if (final < 'A' || final > 'E') return {};
    return pcPress(functionKey(final - 'A' + 1), modifiers);
  }
  // Parameters: decimal numbers separated by ';', nothing else.
  int params[4] = {0, 0, 0, 0};
  int count = 0;
  bool any = false;
  for (char c : s.substr(1, s.size() - 2)) {
    if (c >= '0' && c <= '9' && count < 4) {
      params[count] = params[count] * 10 + (c - '0');
      any = true;
      if (params[count] > 999) return {};
    } else if (c == ';' && ++count < 4) {
      any = true;
    } else {
      return {};
    }
  }
  if (any) ++count;
  // xterm's modifier parameter is 1 + the modifier bits; an older form gives
  // it alone (Esc O 5 A).
  bool letter = (final >= 'A' && final <= 'Z') || (final >= 'a' && final <= 'z');
  int modifier = count >= 2 ? params[1] : count == 1 && letter ? params[0] : 0;
  if (modifier > 1) modifiers |= (modifier - 1) & (kShift | kAlt | kCtrl | kMeta);

  if (csi) {
    switch (final) {
      case '^': modifiers |= kCtrl; [[fallthrough]];
      case '~':
      case '$':
      case '@': {
        if (final == '$' || final == '@') modifiers |= kShift;
        if (final == '@') modifiers |= kCtrl;
        std::optional<PcKey> key = count >= 1 ? numberedKey(params[0], modifiers) : std::nullopt;
        return key ? pcPress(*key, modifiers) : KeyPress{};
      }
      case 'a':
      case 'b':
      case 'c':
      case 'd':  // rxvt's Shift with the arrows
        return pcPress(*letterKey(static_cast<char>(final - 'a' + 'A')), modifiers | kShift);
      default: break;
    }
  } else {
    if (final >= 'a' && final <= 'd')  // rxvt's Ctrl with the arrows
      return pcPress(*letterKey(static_cast<char>(final - 'a' + 'A')), modifiers | kCtrl);
    if (int c = keypadCharacter(final); c >= 0) return {static_cast<uint8_t>(c)};
  }
  std::optional<PcKey> key = letterKey(final);
  if (!key || (*key == PcKey::BackTab && !csi)) return {};
  return pcPress(*key, modifiers);
}

void KeyDecoder::give(KeyPress press, std::vector<KeyPress>& presses) {
  if (press.empty()) ++undecoded_;
  else presses.push_back(std::move(press));
}

void KeyDecoder::ground(int kind, uint32_t key, bool alt, std::vector<KeyPress>& presses) {
  if (kind == KEY_CODE_YES) {
    if (key == static_cast<uint32_t>(KEY_BACKSPACE)) {
      give({kBackspace}, presses);
    } else if (key == static_cast<uint32_t>(KEY_ENTER)) {
      give({kEnter}, presses);
    } else {
      give(cursesPress(key, alt ? kAlt : 0), presses);
    }
    return;
  }
  if (alt) {
    uint8_t scan = altScan(key);
    give(scan == 0 ? KeyPress{} : KeyPress{0, scan}, presses);
    return;
  }
  if (key == kEsc) {
    state_ = State::AfterEsc;
    return;
  }
  if (key == 0x7F) {
    give({kBackspace}, presses);
    return;
  }
  if (key == 0) {  // Ctrl-@ (Ctrl-2, Ctrl-Space): the PC gives its scan code too
    give({0, 0x03}, presses);
    return;
  }
  int code = unicodeToCp866(static_cast<char32_t>(key));
  give(code < 0 ? KeyPress{} : KeyPress{static_cast<uint8_t>(code)}, presses);
}

// A byte of a sequence after Esc [ or Esc O: parameters and intermediates
// run until a final byte (0x40 to 0x7E), and rxvt's $ ends one too; after
// Esc O, and after the Linux console's Esc [ [, the next byte but a
// parameter is the final one.
void KeyDecoder::sequenceByte(uint8_t byte, std::vector<KeyPress>& presses) {
  if (length_ < kLongest) sequence_[length_] = static_cast<char>(byte);
  ++length_;
  bool linuxFunctionKey = length_ == 3 && sequence_[1] == '[';
  bool final = (byte >= 0x40 && byte <= 0x7E && !(length_ == 2 && byte == '[' && sequence_[0] == '[')) || byte == '$' ||
               linuxFunctionKey;
  if (!final) return;
  state_ = State::Ground;
  give(length_ <= kLongest ? sequencePress(std::string_view(sequence_, length_), 0) : KeyPress{}, presses);
}

void KeyDecoder::feed(int kind, uint32_t key, std::vector<KeyPress>& presses) {
  switch (state_) {
    case State::Ground: ground(kind, key, false, presses); return;
    case State::AfterEsc:
      state_ = State::Ground;
      if (kind != KEY_CODE_YES && key == kEsc) {
        presses.push_back({static_cast<uint8_t>(kEsc)});
        state_ = State::AfterEsc;
      } else if (kind != KEY_CODE_YES && (key == '[' || key == 'O')) {
        sequence_[0] = static_cast<char>(key);
        length_ = 1;
        state_ = State::InSequence;
      } else {
        ground(kind, key, true, presses);
      }
      return;
    case State::InSequence:
      if (kind == KEY_CODE_YES || key < 0x20 || key > 0x7E) {
        // Not a sequence's byte: the sequence so far is not decoded, and
        // the report stands by itself.
        ++undecoded_;
        state_ = State::Ground;
        ground(kind, key, false, presses);
        return;
      }
      sequenceByte(static_cast<uint8_t>(key), presses);
      return;
  }
}

void KeyDecoder::idle(std::vector<KeyPress>& presses) {
  State state = state_;
  state_ = State::Ground;
  if (state == State::AfterEsc) presses.push_back({static_cast<uint8_t>(kEsc)});
  // Esc and O with nothing after them was Alt-O; any other sequence cut
  // short is not decoded.
  if (state == State::InSequence && length_ == 1) ground(OK, static_cast<uint8_t>(sequence_[0]), true, presses);
  else if (state == State::InSequence) ++undecoded_;
}

int KeyDecoder::takeUndecoded() {
  int count = undecoded_;
  undecoded_ = 0;
  return count;
}

}  // namespace platform
