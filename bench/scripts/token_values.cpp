/*
 * Turns the text of a script token into the value it stands for: a byte, a time or a run of bytes.
 * hexByte() leaves the refusal to its caller by returning nothing, while atTime() and textBytes()
 * throw a ScriptError that names the file, line and token.
 */
#include "scripts/token_values.h"

#include <cstdio>
#include <string>

#include "command_line/utf8.h"
#include "scripts/decimal_time.h"
#include "scripts/script_error.h"

namespace bench {
namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<uint8_t> hexByte(std::string_view text) {
  // The length is tested first, so both digits exist when they are read. The text a5 gives 10 * 16
  // + 5 = 165.
  if (text.size() != 2 || hexDigit(text[0]) < 0 || hexDigit(text[1]) < 0) return std::nullopt;
  return static_cast<uint8_t>(hexDigit(text[0]) * 16 + hexDigit(text[1]));
}

Time atTime(const Token& token, std::string_view fileName) {
  // Drops the leading @; the token must have at least one character, or substr throws.
  DecimalTime t = parseDecimalTime(std::string_view(token.text).substr(1), kSecond);
  if (!t.problem.empty())
    throw ScriptError(fileName, token.line, token.text, "time in seconds is " + std::string(t.problem));
  return t.value;
}

std::vector<uint8_t> textBytes(const Token& token, std::string_view fileName, ToCp866 toCp866) {
  std::optional<std::u32string> characters = platform::decodeUtf8(token.value);
  if (!characters) throw ScriptError(fileName, token.line, token.text, "not valid UTF-8");
  std::vector<uint8_t> bytes;
  for (char32_t c : *characters) {
    int code = toCp866(c);
    if (code < 0) {
      char problem[64];
      std::snprintf(problem, sizeof problem, "U+%04X has no code in code page 866", unsigned(c));
      throw ScriptError(fileName, token.line, token.text, problem);
    }
    bytes.push_back(static_cast<uint8_t>(code));
  }
  return bytes;
}

}  // namespace bench
