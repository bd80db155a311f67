/*
 * Writes a key in the first form that fits: its name, a quoted character, or raw codes. Names go
 * first, so a space is written as Space and never quoted.
 */
#include "scripts/key_record.h"

#include <cstdio>
#include <optional>

#include "scripts/key_script.h"

namespace bench {

namespace {

std::string keyToken(const std::vector<uint8_t>& codes) {
  if (std::optional<std::string_view> name = keyName(codes)) return std::string(*name);
  if (codes.size() == 1 && codes[0] > 0x20 && codes[0] < 0x7F) {
    char c = static_cast<char>(codes[0]);
    // A quote or backslash is escaped with a backslash inside the quotes.
    return c == '"' || c == '\\' ? std::string("\"\\") + c + "\"" : std::string("\"") + c + "\"";
  }
  std::string raw;
  for (uint8_t code : codes) {
    // The longest token, " 0x1b", needs six bytes with its end.
    char token[8];
    std::snprintf(token, sizeof token, "%s0x%02x", raw.empty() ? "" : " ", code);
    raw += token;
  }
  return raw;
}

}  // namespace

std::string keyScriptLine(Time at, const std::vector<uint8_t>& codes) {
  char time[40];
  // The nanoseconds are padded to nine digits, or 1500000 ns would read as @0.1500000 instead of
  // @0.001500000.
  std::snprintf(time, sizeof time, "@%lld.%09lld ", static_cast<long long>(at / kSecond),
                static_cast<long long>(at % kSecond));
  return time + keyToken(codes) + "\n";
}

}  // namespace bench
