#pragma once
// The words both script languages are written in.
//
// Blanks (space, tab, carriage return) and line ends separate tokens. A `#`
// outside a string starts a comment that runs to the end of the line. A token
// that begins with a double quote is a string: it runs to the next unescaped
// double quote on the same line, and \" and \\ are its only escapes. A string
// must be followed by a blank, a line end, a comment or the end of the text.
//
// Calls:
//   forEachToken(text, fileName, use)
//       hands each token of text to `use`, in order, so a script's tokens
//       are never all held at once; throws ScriptError for an unterminated
//       string or a bad escape
#include <functional>
#include <string>
#include <string_view>

namespace bench {

struct Token {
  std::string text;   // as written, a string with its quotes and escapes
  std::string value;  // a string's characters with escapes resolved; otherwise the text
  bool quoted;        // a string, never a name or number
  int line;           // counted from 1
};

void forEachToken(std::string_view text, std::string_view fileName, const std::function<void(const Token&)>& use);

}  // namespace bench
