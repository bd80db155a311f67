/*
 * Checks how script text is cut into tokens and how malformed strings are reported. The tests go
 * through tokenize(), which copies each token out of the callback into a list, so text, value,
 * quoting and line number can be compared afterwards; an error leaves it as a ScriptError.
 */
#include "scripts/tokenizer.h"

#include <gtest/gtest.h>

#include "scripts/script_error.h"

namespace bench {
namespace {

std::vector<Token> tokenize(std::string_view text, std::string_view fileName) {
  std::vector<Token> tokens;
  forEachToken(text, fileName, [&](const Token& t) { tokens.push_back(t); });
  return tokens;
}

TEST(Tokenizer, SplitsWordsStringsAndSkipsComments) {
  // The carriage return counts as a blank and does not end up in @1.5. The quote inside the
  // comment opens no string, and Esc#c shows that a comment needs no blank before it. The last
  // token is an empty string: its text is two quotes, its value empty.
  std::vector<Token> tokens = tokenize("Enter  \"a b\" # comment \"x\n"
                                       "0x41\t@1.5\r\n"
                                       "  \"q\\\"\\\\\" Esc#c\n"
                                       "\"\"",
                                       "f.txt");
  struct Expected {
    std::string text, value;
    bool quoted;
    int line;
  };
  std::vector<Expected> expected = {
      {"Enter", "Enter", false, 1}, {"\"a b\"", "a b", true, 1},         {"0x41", "0x41", false, 2},
      {"@1.5", "@1.5", false, 2},   {"\"q\\\"\\\\\"", "q\"\\", true, 3}, {"Esc", "Esc", false, 3},
      {"\"\"", "", true, 4},
  };
  ASSERT_EQ(tokens.size(), expected.size());
  for (size_t i = 0; i < tokens.size(); ++i) {
    SCOPED_TRACE(expected[i].text);
    EXPECT_EQ(tokens[i].text, expected[i].text);
    EXPECT_EQ(tokens[i].value, expected[i].value);
    EXPECT_EQ(tokens[i].quoted, expected[i].quoted);
    EXPECT_EQ(tokens[i].line, expected[i].line);
  }
}

TEST(Tokenizer, MalformedStringsNameFileLineAndToken) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The reported token stops at the character that broke the rule: for "ab"cd it is "ab"c, without
  // the d.
  const Case cases[] = {
      {"Enter\n\"abc", "f.txt:2: \"abc: string without a closing quote"},
      {"\"ab\nc\"", "f.txt:1: \"ab: string without a closing quote"},
      {"\"ab\\", "f.txt:1: \"ab\\: only \\\" and \\\\ are escapes in a string"},
      {"\"a\\n\"", "f.txt:1: \"a\\n: only \\\" and \\\\ are escapes in a string"},
      {"\"ab\"cd", "f.txt:1: \"ab\"c: a blank must follow the closing quote"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      tokenize(c.text, "f.txt");
      ADD_FAILURE() << "no error";
    } catch (const ScriptError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace bench
