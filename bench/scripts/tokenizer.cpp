/*
 * Splits a script's text into tokens in one forward pass and hands each to the caller's function
 * as soon as it is read. The loop skips blanks and comments and lets a token's first character
 * choose between the string reader and the word reader; both leave the shared position just past
 * their token. An error throws at once, so the tokens before it have already been used.
 */
#include "scripts/tokenizer.h"

#include "scripts/script_error.h"

namespace bench {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
// A # ends a word even with no blank before it: ab#c gives the word ab and a comment.
bool endsWord(char c) { return isBlank(c) || c == '\n' || c == '#'; }

class Tokenizer {
 public:
  Tokenizer(std::string_view text, std::string_view fileName) : text_(text), fileName_(fileName) {}

  void run(const std::function<void(const Token&)>& use) {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (isBlank(c)) {
        ++pos_;
      } else if (c == '#') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else if (c == '"') {
        use(string());
      } else {
        use(word());
      }
    }
  }

 private:
  Token word() {
    size_t start = pos_;
    while (pos_ < text_.size() && !endsWord(text_[pos_])) ++pos_;
    std::string text(text_.substr(start, pos_ - start));
    return {text, text, false, line_};
  }

  // At the opening quote.
  Token string() {
    size_t start = pos_++;
    std::string value;
    for (;;) {
      if (pos_ >= text_.size() || text_[pos_] == '\n')
        fail(text_.substr(start, pos_ - start), "string without a closing quote");
      char c = text_[pos_++];
      if (c == '"') break;
      if (c == '\\') {
        // With a backslash as the last character, pos_ + 1 lies past the end; substr cuts the
        // count down to what is left.
        if (pos_ >= text_.size() || (text_[pos_] != '"' && text_[pos_] != '\\'))
          fail(text_.substr(start, pos_ + 1 - start), "only \\\" and \\\\ are escapes in a string");
        c = text_[pos_++];
      }
      value += c;
    }
    std::string_view text = text_.substr(start, pos_ - start);
    if (pos_ < text_.size() && !endsWord(text_[pos_]))
      fail(text_.substr(start, pos_ + 1 - start), "a blank must follow the closing quote");
    return {std::string(text), value, true, line_};
  }

  [[noreturn]] void fail(std::string_view token, std::string_view problem) const {
    throw ScriptError(fileName_, line_, token, problem);
  }

  std::string_view text_;
  std::string_view fileName_;
  size_t pos_ = 0;
  int line_ = 1;
};

}  // namespace

void forEachToken(std::string_view text, std::string_view fileName, const std::function<void(const Token&)>& use) {
  Tokenizer(text, fileName).run(use);
}

}  // namespace bench
