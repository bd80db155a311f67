/*
 * Converts the cells between an array of words and hexadecimal text. Parsing splits the text at
 * separators, turns words into numbers through parseWord and stops at the first fault by throwing
 * from fail; formatting writes text that the parser reads back to the same image.
 */
#include "devices/eeprom93c46/eeprom93c46_image.h"

#include <cstdio>
#include <optional>
#include <stdexcept>

#include "command_line/shown_text.h"

namespace bench {

namespace {

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<uint16_t> parseWord(std::string_view word) {
  // Requiring exactly four digits keeps the value within 16 bits and rejects short forms such as
  // "ff".
  if (word.size() != 4) return std::nullopt;
  unsigned value = 0;
  for (char c : word) {
    const int digit = hexDigit(c);
    if (digit < 0) return std::nullopt;
    // Each digit moves the earlier ones up four bits: "1a2f" goes through 0x1, 0x1a and 0x1a2 to
    // 0x1a2f.
    value = value << 4 | static_cast<unsigned>(digit);
  }
  return static_cast<uint16_t>(value);
}

// The word as a message shows it: control bytes escaped, cut short when long.
std::string quoted(std::string_view word) { return "\"" + platform::shownText(word, 16) + "\""; }

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error("EEPROM image: " + what); }

}  // namespace

EepromImage erasedEepromImage() {
  EepromImage image;
  image.fill(0xFFFF);
  return image;
}

EepromImage parseEepromImage(std::string_view text) {
  EepromImage image{};
  std::size_t count = 0;
  std::size_t pos = 0;
  while (true) {
    while (pos < text.size() && isSeparator(text[pos])) ++pos;
    // Tested after skipping separators, so trailing blanks or line ends do not count as a word.
    if (pos == text.size()) break;
    std::size_t end = pos;
    while (end < text.size() && !isSeparator(text[end])) ++end;
    const std::string_view word = text.substr(pos, end - pos);
    pos = end;

    // Checked before parsing, so a 65th word is reported as one too many even if it is malformed,
    // and image[count] stays in range below.
    if (count == kEepromCells)
      fail("more than " + std::to_string(kEepromCells) + " words: word " + std::to_string(count + 1) + " is " +
           quoted(word));
    const std::optional<uint16_t> value = parseWord(word);
    if (!value)
      fail("word " + std::to_string(count + 1) + " (cell " + std::to_string(count) + ") is " + quoted(word) +
           ", not four hexadecimal digits");
    image[count++] = *value;
  }
  // Too many words were caught in the loop, so this catches too few; empty text gives "0 words,
  // expected 64".
  if (count != kEepromCells) fail(std::to_string(count) + " words, expected " + std::to_string(kEepromCells));
  return image;
}

std::string formatEepromImage(const EepromImage& image) {
  constexpr std::size_t kWordsPerLine = 8;
  std::string text;
  for (std::size_t i = 0; i < image.size(); ++i) {
    char word[8];
    std::snprintf(word, sizeof word, "%04x", image[i]);
    text += word;
    // The eighth word, i = 7, ends the line. As 64 is a multiple of 8, the text ends with a line
    // end and no trailing blank.
    text += (i + 1) % kWordsPerLine == 0 ? '\n' : ' ';
  }
  return text;
}

}  // namespace bench
