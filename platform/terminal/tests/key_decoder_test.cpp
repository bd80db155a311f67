/*
 * Checks how KeyDecoder turns the reports of ncurses into the codes a DOS program reads. A test
 * feeds reports in order, then calls idle to say that no more input is waiting; presses pile up in
 * one vector that is compared with the expected list. The call to idle matters because an Esc byte
 * may be the Esc key or the start of Alt or of a longer sequence, and only what follows can tell.
 */
#include "terminal/key_decoder.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// One report of get_wch: a character (OK) or a key ncurses recognised.
struct Report {
  int kind;
  // The meaning depends on kind, as the two number ranges overlap: KEY_UP is 259, which as a
  // character would be ă (U+0103).
  uint32_t key;
};
Report ch(char32_t c) { return {OK, static_cast<uint32_t>(c)}; }
Report fn(int key) { return {KEY_CODE_YES, static_cast<uint32_t>(key)}; }

// Feeds the reports as one burst read without waiting, then goes idle.
std::vector<KeyPress> decode(const std::vector<Report>& reports) {
  KeyDecoder decoder;
  std::vector<KeyPress> presses;
  for (const Report& report : reports) decoder.feed(report.kind, report.key, presses);
  // Settles an Esc still pending at the end of the burst; the "Esc alone" case gets its 27 this
  // way.
  decoder.idle(presses);
  return presses;
}

// An empty presses list means the reports must be swallowed without a trace.
struct Case {
  const char* name;
  std::vector<Report> reports;
  std::vector<KeyPress> presses;
};

// One number in a press is a character, two are 0 and a scan code. Esc and x in one burst give {0,
// 0x2D}, Alt+X, and no 27. In the dropped sequences the trailing k shows where dropping must stop:
// Esc [ 1 ; 5 P vanishes up to its final P, and k comes through as itself.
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
      {"the keypad's corners", {fn(KEY_A1), fn(KEY_A3), fn(KEY_C1), fn(KEY_C3)},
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
      {"a key without a PC code", {fn(KEY_F(13)), fn(KEY_MOUSE)}, {}},
      {"ASCII", {ch('a'), ch('Z'), ch('5'), ch(' ')}, {{'a'}, {'Z'}, {'5'}, {' '}}},
      {"Cyrillic", {ch(U'Ж'), ch(U'я'), ch(U'ё'), ch(U'№')}, {{0x86}, {0xEF}, {0xF1}, {0xFC}}},
      {"outside code page 866", {ch(U'é'), ch(U'€'), ch(U'😀')}, {}},
      {"Alt+letter", {ch(0x1B), ch('x')}, {{0, 0x2D}}},
      {"Alt+capital", {ch(0x1B), ch('Q')}, {{0, 0x10}}},
      {"Alt+letters of each row", {ch(0x1B), ch('p'), ch(0x1B), ch('a'), ch(0x1B), ch('l'), ch(0x1B), ch('m')},
       {{0, 0x19}, {0, 0x1E}, {0, 0x26}, {0, 0x32}}},
      {"Alt+digits, - and =", {ch(0x1B), ch('1'), ch(0x1B), ch('0'), ch(0x1B), ch('-'), ch(0x1B), ch('=')},
       {{0, 0x78}, {0, 0x81}, {0, 0x82}, {0, 0x83}}},
      {"Alt with another key is dropped", {ch(0x1B), ch(U'ж'), ch(0x1B), ch(','), ch('k')}, {{'k'}}},
      {"Alt with a function key is dropped", {ch(0x1B), fn(KEY_UP)}, {}},
      {"Esc Esc", {ch(0x1B), ch(0x1B)}, {{27}, {27}}},
      {"Esc then a key read later", {ch(0x1B)}, {{27}}},
      {"an unknown CSI sequence is dropped whole", {ch(0x1B), ch('['), ch('1'), ch(';'), ch('5'), ch('P'), ch('k')},
       {{'k'}}},
      {"an unknown SS3 sequence is dropped whole", {ch(0x1B), ch('O'), ch('Z'), ch('k')}, {{'k'}}},
  };
  // Every case gets a fresh decoder, so no pending state leaks from one into the next, and a
  // failure does not stop the rest.
  for (const Case& c : cases) EXPECT_EQ(decode(c.reports), c.presses) << c.name;
}

// The same two reports without the idle between them would be Alt+X. Here the pause makes them two
// keys, which is how a person pressing Esc and then x is told from Alt.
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
