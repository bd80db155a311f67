/*
 * Feeds KeyDecoder the reports that ncurses' get_wch would give and compares the key presses that
 * come out with the codes a DOS program expects. Most tests go through decode, which plays one
 * burst of input into a new decoder, tells it that input has paused and collects the presses and
 * the count of reports or sequences that gave nothing. The tables cover single keys, raw escape
 * sequences that ncurses passes on as characters, and sequences that must be dropped. The test of
 * extended keys also opens an ncurses screen for each terminal type, because the meaning of those
 * key numbers depends on the terminal's entry.
 */
#include "user_terminal/key_decoder.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
namespace {

// One report of get_wch: a character (OK) or a key ncurses recognised.
struct Report {
  // Tells how to read the number beside it, since the ranges overlap: 258 is the letter Ă with OK
  // and KEY_DOWN with KEY_CODE_YES.
  int kind;
  uint32_t key;
};
Report ch(char32_t c) { return {OK, static_cast<uint32_t>(c)}; }
Report fn(int key) { return {KEY_CODE_YES, static_cast<uint32_t>(key)}; }

// Feeds the reports as one burst read without waiting, then goes idle.
// `undecoded`: how many reports gave nothing, each a ring of the bell.
std::vector<KeyPress> decode(const std::vector<Report>& reports, int* undecoded = nullptr) {
  // A new decoder for each call, so that no half-read sequence or bell count carries over from one
  // case to the next.
  KeyDecoder decoder;
  std::vector<KeyPress> presses;
  for (const Report& report : reports) decoder.feed(report.kind, report.key, presses);
  // An Esc may be a key, the start of Alt with a key or the start of a sequence. Only the pause
  // settles it: Esc alone gives 27, while Esc and x in one burst give 0, 0x2D.
  decoder.idle(presses);
  // Taken after idle, because a sequence that the pause cuts short is counted only by then.
  int rings = decoder.takeUndecoded();
  if (undecoded != nullptr) *undecoded = rings;
  return presses;
}

// The reports of bytes that ncurses let through as characters.
std::vector<Report> bytes(std::string_view text) {
  std::vector<Report> reports;
  // Without the cast a byte above 0x7F would be negative where char is signed, and would widen to
  // a huge code point.
  for (char c : text) reports.push_back(ch(static_cast<unsigned char>(c)));
  return reports;
}

// A press with one number is a character; one with two is 0 and the code of a key that has no
// character. No presses at all means that the reports must type nothing.
struct Case {
  const char* name;
  std::vector<Report> reports;
  std::vector<KeyPress> presses;
};

// Alt is Esc with the next report of the same burst, and it uses up just that report even when the
// pair has no code: Esc ж Esc , k gives only k. The codes along the digit row run on from 0x78 for
// Alt-1 to 0x81 for Alt-0, 0x82 for Alt-minus and 0x83 for Alt-equals. Esc O with nothing after it
// is Alt-O, although the same two characters also begin the SS3 sequences.
TEST(KeyDecoder, KeysGiveTheirDosCodes) {
  const std::vector<Case> cases = {
      {"Enter", {ch('\r')}, {{13}}},
      {"keypad Enter", {fn(KEY_ENTER)}, {{13}}},
      {"Ctrl-J is 10, not Enter", {ch('\n')}, {{10}}},
      {"Esc alone", {ch(0x1B)}, {{27}}},
      {"Backspace as DEL", {ch(0x7F)}, {{8}}},
      {"Backspace as ^H", {ch(0x08)}, {{8}}},
      {"Backspace as a key", {fn(KEY_BACKSPACE)}, {{8}}},
      {"Tab", {ch('\t')}, {{9}}},
      {"Ctrl-A", {ch(0x01)}, {{1}}},
      {"Ctrl-C", {ch(0x03)}, {{3}}},
      {"Ctrl-Z", {ch(0x1A)}, {{26}}},
      {"Ctrl-@ is NUL and its scan code", {ch(0)}, {{0, 0x03}}},
      {"Shift-Tab", {fn(KEY_BTAB)}, {{0, 0x0F}}},
      {"the keypad's corners",
       {fn(KEY_A1), fn(KEY_A3), fn(KEY_C1), fn(KEY_C3)},
       {{0, 0x47}, {0, 0x49}, {0, 0x4F}, {0, 0x51}}},
      {"Up", {fn(KEY_UP)}, {{0, 0x48}}},
      {"Down", {fn(KEY_DOWN)}, {{0, 0x50}}},
      {"Left", {fn(KEY_LEFT)}, {{0, 0x4B}}},
      {"Right", {fn(KEY_RIGHT)}, {{0, 0x4D}}},
      {"Home", {fn(KEY_HOME)}, {{0, 0x47}}},
      {"End", {fn(KEY_END)}, {{0, 0x4F}}},
      {"PgUp", {fn(KEY_PPAGE)}, {{0, 0x49}}},
      {"PgDn", {fn(KEY_NPAGE)}, {{0, 0x51}}},
      {"Ins", {fn(KEY_IC)}, {{0, 0x52}}},
      {"Del", {fn(KEY_DC)}, {{0, 0x53}}},
      {"F1", {fn(KEY_F(1))}, {{0, 0x3B}}},
      {"F10", {fn(KEY_F(10))}, {{0, 0x44}}},
      {"F11", {fn(KEY_F(11))}, {{0, 0x85}}},
      {"F12", {fn(KEY_F(12))}, {{0, 0x86}}},
      {"a key without a PC code", {fn(KEY_MOUSE)}, {}},
      {"shifted keys ncurses names: Shift does not change a grey key's code",
       {fn(KEY_SR), fn(KEY_SLEFT), fn(KEY_SDC)},
       {{0, 0x48}, {0, 0x4B}, {0, 0x53}}},
      {"the keypad's centre", {fn(KEY_B2)}, {{0, 0x4C}}},
      {"ASCII", {ch('a'), ch('Z'), ch('5'), ch(' ')}, {{'a'}, {'Z'}, {'5'}, {' '}}},
      {"Cyrillic", {ch(U'Ж'), ch(U'я'), ch(U'ё'), ch(U'№')}, {{0x86}, {0xEF}, {0xF1}, {0xFC}}},
      {"outside code page 866", {ch(U'é'), ch(U'€'), ch(U'😀')}, {}},
      {"Alt+letter", {ch(0x1B), ch('x')}, {{0, 0x2D}}},
      {"Alt+capital", {ch(0x1B), ch('Q')}, {{0, 0x10}}},
      {"Alt+letters of each row",
       {ch(0x1B), ch('p'), ch(0x1B), ch('a'), ch(0x1B), ch('l'), ch(0x1B), ch('m')},
       {{0, 0x19}, {0, 0x1E}, {0, 0x26}, {0, 0x32}}},
      {"Alt+digits, - and =",
       {ch(0x1B), ch('1'), ch(0x1B), ch('0'), ch(0x1B), ch('-'), ch(0x1B), ch('=')},
       {{0, 0x78}, {0, 0x81}, {0, 0x82}, {0, 0x83}}},
      {"Alt with another key gives nothing", {ch(0x1B), ch(U'ж'), ch(0x1B), ch(','), ch('k')}, {{'k'}}},
      {"Alt with a function key",
       {ch(0x1B), fn(KEY_UP), ch(0x1B), fn(KEY_F(2)), ch(0x1B), fn(KEY_DC)},
       {{0, 0x98}, {0, 0x69}, {0, 0xA3}}},
      {"Esc Esc", {ch(0x1B), ch(0x1B)}, {{27}, {27}}},
      {"Alt-O (Alt-Shift-O), whose Esc O begins a sequence", {ch(0x1B), ch('O')}, {{0, 0x18}}},
      {"Esc then a key read later", {ch(0x1B)}, {{27}}},
  };
  // Only the presses are compared here; the bell count has its own test below.
  for (const Case& c : cases) EXPECT_EQ(decode(c.reports), c.presses) << c.name;
}

// The sequences that ncurses lets through (the other cursor mode's, or more
// than the terminal's entry names), as each family of terminals sends them.
TEST(KeyDecoder, SequencesOfEachTerminalFamilyInBothCursorModes) {
  // clang-format off
  const std::vector<std::pair<const char*, std::vector<std::pair<const char*, KeyPress>>>> families = {
      {"xterm, normal cursor mode (CSI)",
       {{"\e[A", {0, 0x48}}, {"\e[B", {0, 0x50}}, {"\e[C", {0, 0x4D}}, {"\e[D", {0, 0x4B}},
        {"\e[H", {0, 0x47}}, {"\e[F", {0, 0x4F}}, {"\e[E", {0, 0x4C}}}},
      {"xterm, application cursor mode (SS3)",
       {{"\eOA", {0, 0x48}}, {"\eOB", {0, 0x50}}, {"\eOC", {0, 0x4D}}, {"\eOD", {0, 0x4B}},
        {"\eOH", {0, 0x47}}, {"\eOF", {0, 0x4F}}}},
      {"xterm's function keys",
       {{"\eOP", {0, 0x3B}}, {"\eOQ", {0, 0x3C}}, {"\eOR", {0, 0x3D}}, {"\eOS", {0, 0x3E}},
        {"\e[15~", {0, 0x3F}}, {"\e[17~", {0, 0x40}}, {"\e[18~", {0, 0x41}}, {"\e[19~", {0, 0x42}},
        {"\e[20~", {0, 0x43}}, {"\e[21~", {0, 0x44}}, {"\e[23~", {0, 0x85}}, {"\e[24~", {0, 0x86}}}},
      {"xterm's modifiers: Shift 2, Alt 3, Ctrl 5; Alt wins over Ctrl, Ctrl over Shift",
       {{"\e[1;2A", {0, 0x48}}, {"\e[1;3A", {0, 0x98}}, {"\e[1;5A", {0, 0x8D}}, {"\e[1;5B", {0, 0x91}},
        {"\e[1;5C", {0, 0x74}}, {"\e[1;5D", {0, 0x73}}, {"\e[1;6C", {0, 0x74}}, {"\e[1;7D", {0, 0x9B}},
        {"\e[1;5H", {0, 0x77}}, {"\e[1;3F", {0, 0x9F}}, {"\e[5;5~", {0, 0x84}}, {"\e[6;3~", {0, 0xA1}},
        {"\e[2;5~", {0, 0x92}}, {"\e[3;3~", {0, 0xA3}}, {"\e[1;2P", {0, 0x54}}, {"\e[1;5Q", {0, 0x5F}},
        {"\e[1;3S", {0, 0x6B}}, {"\e[15;2~", {0, 0x58}}, {"\e[21;5~", {0, 0x67}}, {"\e[24;3~", {0, 0x8C}},
        {"\e[23;2~", {0, 0x87}}, {"\e[1;9A", {0, 0x98}}}},
      {"an older xterm's and konsole's modifier alone (SS3)", {{"\eO5P", {0, 0x5E}}, {"\eO2A", {0, 0x48}}}},
      {"the VT220 editing keys: the Linux console, screen, tmux",
       {{"\e[1~", {0, 0x47}}, {"\e[2~", {0, 0x52}}, {"\e[3~", {0, 0x53}}, {"\e[4~", {0, 0x4F}},
        {"\e[5~", {0, 0x49}}, {"\e[6~", {0, 0x51}}}},
      {"the Linux console's F1..F5, keypad 5 and Shift-F3..F10",
       {{"\e[[A", {0, 0x3B}}, {"\e[[B", {0, 0x3C}}, {"\e[[C", {0, 0x3D}}, {"\e[[D", {0, 0x3E}},
        {"\e[[E", {0, 0x3F}}, {"\e[G", {0, 0x4C}}, {"\e[25~", {0, 0x56}}, {"\e[26~", {0, 0x57}},
        {"\e[28~", {0, 0x58}}, {"\e[34~", {0, 0x5D}}}},
      {"rxvt",
       {{"\e[7~", {0, 0x47}}, {"\e[8~", {0, 0x4F}}, {"\e[11~", {0, 0x3B}}, {"\e[12~", {0, 0x3C}},
        {"\e[13~", {0, 0x3D}}, {"\e[14~", {0, 0x3E}}, {"\e[2^", {0, 0x92}}, {"\e[3$", {0, 0x53}},
        {"\e[2@", {0, 0x92}}, {"\e[11^", {0, 0x5E}}, {"\e[23$", {0, 0x87}}, {"\e[a", {0, 0x48}},
        {"\eOa", {0, 0x8D}}, {"\eOd", {0, 0x73}}}},
      {"the application keypad types what its keys show",
       {{"\eOp", {'0'}}, {"\eOy", {'9'}}, {"\eOM", {13}}, {"\eOj", {'*'}}, {"\eOk", {'+'}},
        {"\eOm", {'-'}}, {"\eOn", {'.'}}, {"\eOo", {'/'}}}},
      {"Shift-Tab", {{"\e[Z", {0, 0x0F}}}},
  };
  // clang-format on
  for (const auto& [family, sequences] : families) {
    // In the modified forms the number is 1 plus a sum of bits: Shift 1, Alt 2, Ctrl 4, Meta 8. So
    // 6 is Ctrl with Shift and gives Ctrl-Right, 0x74; 7 is Ctrl with Alt and gives Alt-Left,
    // 0x9B; and 9 is Meta alone, taken as Alt, so Up gives 0x98.
    for (const auto& [sequence, press] : sequences) {
      std::string text = sequence;
      int undecoded = -1;
      // The k right behind the sequence shows where decoding stopped: stopping early would type
      // the leftover bytes, and reading too far would swallow the k. The failure text leaves out
      // the Esc so that the terminal showing it does not act on the sequence.
      EXPECT_EQ(decode(bytes(text + "k"), &undecoded), (std::vector<KeyPress>{press, {'k'}}))
          << family << ": " << text.substr(1);
      EXPECT_EQ(undecoded, 0) << family << ": " << text.substr(1);
    }
  }
}

// Nothing of a sequence that is not decoded is typed, the bell rings once
// for it, and the key after it arrives whole.
TEST(KeyDecoder, ASequenceNotDecodedRingsTheBellOnce) {
  // Each case ends in a k that must survive. An overlong sequence is still skipped up to its final
  // A, and an Esc inside a sequence ends it and starts afresh: Esc [ 2 Esc k k rings once, then
  // gives Alt-K and k.
  const std::vector<std::pair<const char*, std::vector<Report>>> cases = {
      {"an unknown number", bytes("\e[99~k")},
      {"an unknown final byte", bytes("\e[1;5xk")},
      {"an unknown SS3 key", bytes("\eOZk")},
      {"a private parameter", bytes("\e[?1Ak")},
      {"a Linux console F6 that does not exist", bytes("\e[[Fk")},
      {"longer than any key's", bytes("\e[1;2;3;4;5;6;7;8;9;10Ak")},
      {"cut short by a key ncurses recognised", {ch(0x1B), ch('['), ch('1'), fn(KEY_DC), ch('k')}},
      {"cut short by Esc, which with k is Alt-K", {ch(0x1B), ch('['), ch('2'), ch(0x1B), ch('k'), ch('k')}},
  };
  for (const auto& [name, reports] : cases) {
    int undecoded = -1;
    std::vector<KeyPress> presses = decode(reports, &undecoded);
    EXPECT_EQ(undecoded, 1) << name;
    // Stops here when nothing came out, since back() on an empty vector is undefined.
    ASSERT_FALSE(presses.empty()) << name;
    // Only the last press is compared, because the key that cut a sequence short may rightly come
    // before it.
    EXPECT_EQ(presses.back(), KeyPress{'k'}) << name;
  }
  // Cut short with nothing more to read.
  int undecoded = -1;
  // With no k to follow, it is the pause that ends the sequence: nothing is typed and the bell
  // still rings once.
  EXPECT_EQ(decode(bytes("\e[1;5"), &undecoded), std::vector<KeyPress>{});
  EXPECT_EQ(undecoded, 1);
  // Nor does a character or key the PC keyboard lacks vanish unheard.
  EXPECT_EQ(decode({ch(U'é'), fn(KEY_MOUSE)}, &undecoded), std::vector<KeyPress>{});
  // Counted one by one, not once for the burst: é is one ring and KEY_MOUSE another.
  EXPECT_EQ(undecoded, 2);
}

// Keys ncurses names beyond its classic set are the sequences the
// terminal's entry binds to them: F13 is Shift-F1 on xterm, Shift-F3 on the
// Linux console.
TEST(KeyDecoder, ExtendedKeysAreReadAsTheSequencesTheTerminalSends) {
  const std::vector<std::pair<const char*, std::vector<std::pair<const char*, KeyPress>>>> terminals = {
      {"xterm-256color",
       {{"\e[1;5A", {0, 0x8D}}, {"\e[1;3D", {0, 0x9B}}, {"\e[3;5~", {0, 0x93}}, {"\e[1;2P", {0, 0x54}}}},
      {"linux", {{"\e[25~", {0, 0x56}}}},
  };
  for (const auto& [type, sequences] : terminals) {
    // The null device stands in for the terminal, so the test runs without one; the keys come from
    // the terminfo entry for type.
    std::FILE* out = std::fopen("/dev/null", "w");
    std::FILE* in = std::fopen("/dev/null", "r");
    SCREEN* screen = newterm(type, out, in);
    ASSERT_NE(screen, nullptr) << type;
    // Makes ncurses load the terminal's key sequences. Until then key_defined has nothing to
    // search.
    keypad(stdscr, TRUE);
    for (const auto& [sequence, press] : sequences) {
      // ncurses numbers the extended keys itself when it loads the entry, so the code has to be
      // looked up by its sequence. A result of 0 means that no key is bound to it, and -1 that it
      // is only the beginning of longer ones.
      int code = key_defined(sequence);
      ASSERT_GT(code, 0) << type << ": " << sequence + 1;
      EXPECT_EQ(decode({fn(code)}), std::vector<KeyPress>{press}) << type << ": " << sequence + 1;
    }
    // The same report gives two answers, so it has to be decoded while this terminal's screen is
    // the current one.
    if (std::string(type) == "linux") EXPECT_EQ(decode({fn(KEY_F(13))}), (std::vector<KeyPress>{{0, 0x56}}));
    else EXPECT_EQ(decode({fn(KEY_F(13))}), (std::vector<KeyPress>{{0, 0x54}}));
    // The streams are closed last, because endwin still writes to the screen's output.
    endwin();
    delscreen(screen);
    std::fclose(out);
    std::fclose(in);
  }
}

// The first idle is what separates the keys. Without it the same two reports would be Alt-x, as in
// the Alt+letter case above.
TEST(KeyDecoder, AnEscAtTheEndOfOneBurstIsEscBeforeTheNext) {
  KeyDecoder decoder;
  std::vector<KeyPress> presses;
  decoder.feed(OK, 0x1B, presses);
  decoder.idle(presses);
  decoder.feed(OK, 'x', presses);
  decoder.idle(presses);
  EXPECT_EQ(presses, (std::vector<KeyPress>{{27}, {'x'}}));
}

}  // namespace
}  // namespace platform
