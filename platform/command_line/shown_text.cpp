/*
 * Copies printable characters whole and escapes everything else byte by byte, decoding with
 * nextCodePoint.
 */
#include "command_line/shown_text.h"

#include <cstdio>

#include "command_line/utf8.h"

namespace platform {

std::string shownText(std::string_view text, size_t most) {
  std::string shown;
  size_t at = 0;
  while (at < text.size() && at < most) {
    size_t start = at;
    std::optional<char32_t> c = nextCodePoint(text, at);
    if (c && (*c >= 0xA0 || (*c >= 0x20 && *c < 0x7F))) {
      if (at > most) {  // a character that would not fit whole
        at = start;
        break;
      }
      shown.append(text.substr(start, at - start));
      continue;
    }
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(text[start]));
    shown += escaped;
    // Only the lead byte is consumed; the continuation byte of an escaped C1 control then fails to
    // decode and is escaped in turn.
    at = start + 1;
  }
  if (at < text.size()) shown += "...";
  return shown;
}

}  // namespace platform
