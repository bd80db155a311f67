// Keys as each family of terminals sends them, in both cursor modes, typed
// into the console through ncurses and the terminal type's terminfo entry,
// as a user's terminal types them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pty_process.h"

namespace platform {
namespace {

using testsupport::PtyProcess;

struct Typed {
  const char* bytes;
  std::vector<int> codes;
};

struct Family {
  const char* term;
  std::vector<Typed> keys;
  friend void PrintTo(const Family& f, std::ostream* os) { *os << f.term; }
};

class KeysOfATerminalFamily : public testing::TestWithParam<Family> {};

// The probe writes each code it reads to a file until '!'.
TEST_P(KeysOfATerminalFamily, ArriveAsDosCodesAndWhatIsNotAKeyRingsTheBell) {
  std::filesystem::path codesFile =
      std::filesystem::temp_directory_path() / ("key-families-" + std::to_string(getpid()) + "-" + GetParam().term);
  PtyProcess probe({CONSOLE_PROBE, "keys", codesFile.string()},
                   {{std::string("TERM=") + GetParam().term, "LC_ALL", "LC_CTYPE", "LANG", "ESCDELAY"}, 30, 100, true});
  ASSERT_TRUE(probe.waitFor("ready")) << probe.shown;
  std::string typed;
  std::vector<int> expected;
  for (const Typed& key : GetParam().keys) {
    typed += key.bytes;
    expected.insert(expected.end(), key.codes.begin(), key.codes.end());
  }
  probe.type(typed);
  // The bell for a sequence that is no key, and nothing of it typed.
  ASSERT_EQ(probe.shown.find('\a'), std::string::npos);
  probe.type("\x1b[99~");
  EXPECT_TRUE(probe.waitFor("\a")) << probe.shown;
  probe.type("!");
  probe.finish();
  EXPECT_EQ(probe.status, 0) << probe.errors;
  std::vector<int> codes;
  std::ifstream in(codesFile);
  for (int code; in >> code;) codes.push_back(code);
  std::filesystem::remove(codesFile);
  EXPECT_EQ(codes, expected);
}

// Each key in both cursor modes' forms where the family has two: the one its
// entry names (which ncurses decodes) and the other (which the console does).
const std::vector<Typed> kCursorKeysBothModes = {
    {"\x1b[A", {0, 0x48}},  {"\x1bOA", {0, 0x48}},  {"\x1b[B", {0, 0x50}},  {"\x1bOB", {0, 0x50}},
    {"\x1b[C", {0, 0x4D}},  {"\x1bOC", {0, 0x4D}},  {"\x1b[D", {0, 0x4B}},  {"\x1bOD", {0, 0x4B}},
    {"\x1b[H", {0, 0x47}},  {"\x1bOH", {0, 0x47}},  {"\x1b[F", {0, 0x4F}},  {"\x1bOF", {0, 0x4F}},
    {"\x1b[1~", {0, 0x47}}, {"\x1b[4~", {0, 0x4F}}, {"\x1b[2~", {0, 0x52}}, {"\x1b[3~", {0, 0x53}},
    {"\x1b[5~", {0, 0x49}}, {"\x1b[6~", {0, 0x51}},
};

std::vector<Typed> with(std::vector<Typed> keys, const std::vector<Typed>& more) {
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Terminals, KeysOfATerminalFamily,
    testing::Values(
        Family{"xterm-256color",
               with(kCursorKeysBothModes,
                    {{"\x1bOP", {0, 0x3B}}, {"\x1b[15~", {0, 0x3F}}, {"\x1b[24~", {0, 0x86}},
                     {"\x1b[1;5A", {0, 0x8D}}, {"\x1b[1;3B", {0, 0xA0}}, {"\x1b[1;2P", {0, 0x54}},
                     {"\x1b[5;5~", {0, 0x84}}, {"\x1b[3;5~", {0, 0x93}}, {"\x1bOp", {'0'}}, {"\x1b[Z", {0, 0x0F}}})},
        Family{"linux",
               with(kCursorKeysBothModes, {{"\x1b[[A", {0, 0x3B}}, {"\x1b[[E", {0, 0x3F}}, {"\x1b[17~", {0, 0x40}},
                                           {"\x1b[25~", {0, 0x56}}, {"\x1b[G", {0, 0x4C}}})},
        Family{"screen",
               with(kCursorKeysBothModes, {{"\x1bOP", {0, 0x3B}}, {"\x1b[11~", {0, 0x3B}}, {"\x1b[21~", {0, 0x44}},
                                           {"\x1b[1;5D", {0, 0x73}}})},
        Family{"tmux-256color",
               with(kCursorKeysBothModes, {{"\x1bOP", {0, 0x3B}}, {"\x1b[23~", {0, 0x85}}, {"\x1b[1;5C", {0, 0x74}},
                                           {"\x1b[1;3H", {0, 0x97}}})},
        Family{"rxvt", with(kCursorKeysBothModes, {{"\x1b[7~", {0, 0x47}}, {"\x1b[8~", {0, 0x4F}},
                                                   {"\x1b[11~", {0, 0x3B}}, {"\x1b[2^", {0, 0x92}},
                                                   {"\x1b[a", {0, 0x48}}, {"\x1bOa", {0, 0x8D}}})}),
    [](const auto& info) {
      std::string name = info.param.term;
      for (char& c : name)
        if (c == '-') c = '_';
      return name;
    });
// clang-format on

}  // namespace
}  // namespace platform
