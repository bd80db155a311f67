/*
 * Checks shownText for what it escapes and where it cuts.
 */
#include "command_line/shown_text.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(ShownText, EscapesWhatCouldActOnATerminalAndKeepsReadableText) {
  struct Case {
    std::string text, shown;
  } cases[] = {
      {"Entr", "Entr"},
      {"\"Мир\"", "\"Мир\""},
      {"\x1b]0;title\x07\x1b[2J", "\\x1b]0;title\\x07\\x1b[2J"},
      {"a\x7f"
       "b",
       "a\\x7fb"},
      {"\xc2\x9b"
       "2J",
       "\\xc2\\x9b2J"},  // U+009B, a one-character CSI
      {"\xff\xd0", "\\xff\\xd0"},
  };
  // The default limit of 40 bytes applies here, so the texts must stay shorter than that.
  for (const Case& c : cases) EXPECT_EQ(shownText(c.text), c.shown) << c.shown;
}

TEST(ShownText, CutsLongTextAtACharacterBoundary) {
  EXPECT_EQ(shownText(std::string(10'000'000, 'x'), 8), "xxxxxxxx...");
  EXPECT_EQ(shownText("abcdefgh", 8), "abcdefgh");
  EXPECT_EQ(shownText("abcdefgЖ", 8), "abcdefg...");  // Ж takes two bytes
  // The limit counts bytes of the source, not of the result: two bytes become eight characters
  // before the dots.
  EXPECT_EQ(shownText("\x01\x02\x03", 2), "\\x01\\x02...");
}

}  // namespace
}  // namespace platform
