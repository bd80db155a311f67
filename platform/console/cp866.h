#pragma once
// Code page 866, the character set of the screen and the keyboard, and its
// link to the Unicode text of the user's terminal.
//
// Principles of operation:
// - Every one of the 256 bytes has a glyph, as on the PC's text screen: the
//   control codes 0x01..0x1F and 0x7F show the IBM PC symbols (smiley, card
//   suits, arrows, house), 0x00 shows as a blank, 0x80..0xFF are the Russian
//   letters, box drawing and the symbols of the code page.
// - Back from Unicode, U+0000..U+007F map straight to their bytes (so typed
//   control codes stay control codes); every other glyph of the table maps to
//   its byte.
//
// Calls:
//   cp866ToUnicode(b)      the glyph of one byte as a code point
//   cp866ToUtf8(b)         the glyph of one byte as UTF-8
//   cp866ToUtf8(bytes)     a byte string as UTF-8
//   cp866TextToUtf8(bytes) text for a file or pipe as UTF-8: codes below 0x80
//                          stay as they are (line ends, tabs), the rest
//                          become their glyphs
//   unicodeToCp866(c)      the byte of a code point, -1 when the code page has none
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

char32_t cp866ToUnicode(uint8_t byte);
std::string_view cp866ToUtf8(uint8_t byte);
std::string cp866ToUtf8(std::string_view bytes);
std::string cp866TextToUtf8(std::string_view bytes);
int unicodeToCp866(char32_t codePoint);

}  // namespace platform
