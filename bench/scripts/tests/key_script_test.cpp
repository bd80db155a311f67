/*
 * Checks the key script parser by turning short scripts into events and comparing their times,
 * kinds and codes. The tests go through parse(), which hands the parser a small character table
 * and collects the events in order; codesOf() drops times and kinds where a whole list of codes is
 * compared. Bad scripts take the same path, and the full text of the ScriptError is compared.
 */
#include "scripts/key_script.h"

#include <gtest/gtest.h>

#include "scripts/script_error.h"

namespace bench {
namespace {

// ASCII and the Russian letters as code page 866 places them; nothing else.
int russianCp866(char32_t c) {
  if (c < 0x80) return static_cast<int>(c);
  // The code page keeps А to п together, 48 letters at 0x80 to 0xAF, in Unicode order. Я is
  // U+042F, 0x1F past А, so it becomes 0x9F.
  if (c >= U'А' && c <= U'п') return static_cast<int>(c - U'А' + 0x80);
  // The last 16 letters, р to я, continue at 0xE0 and not at 0xB0, so they need an offset of their
  // own; р itself gives 0xE0.
  if (c >= U'р' && c <= U'я') return static_cast<int>(c - U'р' + 0xE0);
  return -1;
}

std::vector<KeyEvent> parse(std::string_view text) {
  std::vector<KeyEvent> events;
  parseKeyScript(text, "keys.txt", russianCp866, [&](const KeyEvent& e) { events.push_back(e); });
  return events;
}

std::vector<std::vector<uint8_t>> codesOf(const std::vector<KeyEvent>& events) {
  std::vector<std::vector<uint8_t>> codes;
  for (const KeyEvent& e : events) codes.push_back(e.codes);
  return codes;
}

TEST(KeyScript, StringTypesOneKeyPerCharacterInCp866) {
  std::vector<KeyEvent> events = parse("\"Hi аб Яр\\\"\"");
  EXPECT_EQ(codesOf(events),
            (std::vector<std::vector<uint8_t>>{{'H'}, {'i'}, {' '}, {0xA0}, {0xA1}, {' '}, {0x9F}, {0xE0}, {'"'}}));
  for (const KeyEvent& e : events) {
    EXPECT_EQ(e.at, kWhenAsked);
    EXPECT_EQ(e.kind, KeyEvent::Kind::Key);
  }
}

TEST(KeyScript, NamedKeysGiveThePcKeyboardCodesInAnyCase) {
  struct Case {
    const char* name;
    std::vector<uint8_t> codes;
  };
  const Case cases[] = {
      {"Enter", {13}},    {"ESC", {27}},       {"backspace", {8}},  {"Tab", {9}},         {"Space", {32}},
      {"Up", {0, 0x48}},  {"down", {0, 0x50}}, {"Left", {0, 0x4B}}, {"RIGHT", {0, 0x4D}}, {"Home", {0, 0x47}},
      {"End", {0, 0x4F}}, {"PgUp", {0, 0x49}}, {"pgdn", {0, 0x51}}, {"Ins", {0, 0x52}},   {"Del", {0, 0x53}},
      {"F1", {0, 0x3B}},  {"f2", {0, 0x3C}},   {"F5", {0, 0x3F}},   {"F9", {0, 0x43}},    {"F10", {0, 0x44}},
      {"F11", {0, 0x85}}, {"F12", {0, 0x86}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<KeyEvent> events = parse(c.name);
    // Keys without a character are two codes, a zero and then a scan code, yet they must arrive as
    // one event; a parser that split them would fail here.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, KeyEvent::Kind::Key);
    EXPECT_EQ(events[0].codes, c.codes);
  }
}

TEST(KeyScript, RawCodesAreOneByteEach) {
  EXPECT_EQ(codesOf(parse("0x00 0x41 0xff 0XA5")), (std::vector<std::vector<uint8_t>>{{0x00}, {0x41}, {0xFF}, {0xA5}}));
}

TEST(KeyScript, TimesApplyToTheKeysAfterThemAndObfStandsAlone) {
  // A # hides the rest of its line, so "c" and Enter on the second line give no event. @0.000250
  // is 250 microseconds, 250'000 ns. The repeated @1.5 shows that an equal time is accepted; an
  // earlier one is an error.
  std::vector<KeyEvent> events = parse("\"a\"            # typed ahead\n"
                                       "@0.000250 \"b\"  # \"c\" Enter\n"
                                       "@0.1 Up\n"
                                       "@1.5 OBF 0x41 @1.5 Esc\n"
                                       "@12345.678901234 Tab\n");
  struct Expected {
    Time at;
    KeyEvent::Kind kind;
    std::vector<uint8_t> codes;
  };
  using K = KeyEvent::Kind;
  // clang-format off
  const std::vector<Expected> expected = {
      {kWhenAsked, K::Key, {'a'}},
      {250'000, K::Key, {'b'}},
      {100'000'000, K::Key, {0, 0x48}},
      {1'500'000'000, K::OutputBufferFull, {}},
      {1'500'000'000, K::Key, {0x41}},
      {1'500'000'000, K::Key, {27}},
      {12'345'678'901'234, K::Key, {9}},
  };
  // clang-format on
  ASSERT_EQ(events.size(), expected.size());
  for (size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(events[i].at, expected[i].at);
    EXPECT_EQ(events[i].kind, expected[i].kind);
    EXPECT_EQ(events[i].codes, expected[i].codes);
  }
}

TEST(KeyScript, EmptyScriptHasNoEvents) { EXPECT_TRUE(parse("  # nothing\n\n").empty()); }

TEST(KeyScript, ErrorsNameFileLineAndToken) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Quoted text is not looked up as a key name, so "Enter" passes and the error is about Enterr
  // after it. The byte 0xFF cannot occur in UTF-8, and the message shows it escaped.
  const Case cases[] = {
      {"Enter\n  F13", "keys.txt:2: F13: unknown key name"},
      {"a", "keys.txt:1: a: unknown key name"},
      {"\"Enter\" Enterr", "keys.txt:1: Enterr: unknown key name"},
      {"0x1g", "keys.txt:1: 0x1g: a raw code is 0x and two hex digits"},
      {"0x100", "keys.txt:1: 0x100: a raw code is 0x and two hex digits"},
      {"0x5", "keys.txt:1: 0x5: a raw code is 0x and two hex digits"},
      {"Esc \"abc", "keys.txt:1: \"abc: string without a closing quote"},
      {"@2 \"a\"\n@1.5", "keys.txt:2: @1.5: earlier than the time before it"},
      {"@1.5s", "keys.txt:1: @1.5s: time in seconds is not a decimal number"},
      {"@0.0000000001", "keys.txt:1: @0.0000000001: time in seconds is finer than a nanosecond"},
      {"\n\n\"a€\"", "keys.txt:3: \"a€\": U+20AC has no code in code page 866"},
      {"\"\xFF\"", "keys.txt:1: \"\\xff\": not valid UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      parse(c.text);
      ADD_FAILURE() << "no error";
    } catch (const ScriptError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace bench
