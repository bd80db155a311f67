/*
 * Decodes UTF-8 strictly, one sequence at a time; decodeUtf8 repeats nextCodePoint and gives up
 * the whole text at the first bad sequence.
 */
#include "command_line/utf8.h"

namespace platform {

std::optional<char32_t> nextCodePoint(std::string_view text, size_t& at) {
  size_t i = at;
  if (i >= text.size()) return std::nullopt;
  unsigned char lead = static_cast<unsigned char>(text[i++]);
  int more;
  char32_t c, least;
  if (lead < 0x80) {
    more = 0, c = lead, least = 0;
  } else if ((lead & 0xE0) == 0xC0) {
    more = 1, c = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    more = 2, c = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    more = 3, c = lead & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  for (; more > 0; --more) {
    if (i >= text.size()) return std::nullopt;
    unsigned char next = static_cast<unsigned char>(text[i++]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    c = (c << 6) | (next & 0x3F);
  }
  // least is the smallest value needing this length, so C0 80, which decodes to 0, is refused as
  // overlong.
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  // The caller's position moves only on success.
  at = i;
  return c;
}

std::optional<std::u32string> decodeUtf8(std::string_view text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    std::optional<char32_t> c = nextCodePoint(text, i);
    if (!c) return std::nullopt;
    out += *c;
  }
  return out;
}

}  // namespace platform
