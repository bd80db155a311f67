// The BIOS COM table as --bios-com writes it, for pcbench and pcrun alike.
#include <gtest/gtest.h>

#include "machine/bios_com_text.h"

namespace {

using platform::parseBiosComText;

TEST(BiosComText, ReadsFourHexadecimalWords) {
  // Filled with 1 so that the 0 expected in the last slot proves it was written.
  uint16_t words[4] = {1, 1, 1, 1};
  // Either letter case and an optional 0x prefix are accepted.
  EXPECT_EQ(parseBiosComText("3f8,2F8,0x3e8,0", words), "");
  EXPECT_EQ(words[0], 0x3F8);
  EXPECT_EQ(words[1], 0x2F8);
  EXPECT_EQ(words[2], 0x3E8);
  EXPECT_EQ(words[3], 0);
}

// One refused text and a fragment its message must contain.
struct Malformed {
  const char* text;
  const char* says;
};

class BiosComTextRefuses : public testing::TestWithParam<Malformed> {};

TEST_P(BiosComTextRefuses, WithOneLineNamingTheFault) {
  uint16_t words[4];
  std::string problem = parseBiosComText(GetParam().text, words);
  EXPECT_NE(problem.find(GetParam().says), std::string::npos) << problem;
  // The problem becomes part of a one-line error, so it may hold no line break.
  EXPECT_EQ(problem.find('\n'), std::string::npos);
}

// Covers too few and too many words, an empty word, a bad digit, a value one above 0xFFFF, and a
// sign and a leading space, which strtoul would take.
INSTANTIATE_TEST_SUITE_P(Cases, BiosComTextRefuses,
                         testing::Values(Malformed{"3f8,2f8,0", "four hexadecimal words"},
                                         Malformed{"3f8,2f8,0,0,0", "four hexadecimal words"},
                                         Malformed{"", "four hexadecimal words"},
                                         Malformed{"3f8,,0,0", "not a hexadecimal word: ''"},
                                         Malformed{"3f8,2g8,0,0", "'2g8'"}, Malformed{"10000,0,0,0", "'10000'"},
                                         Malformed{"-0,0,0,0", "'-0'"}, Malformed{" 3f8,0,0,0", "' 3f8'"}));

}  // namespace
