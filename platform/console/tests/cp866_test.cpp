/*
 * Checks the code page 866 conversions in both directions: bytes to UTF-8 and to code points, and
 * code points back to bytes. Single samples pin down known characters, and loops cover the
 * alphabet and the round trip of the byte values.
 */
#include "console/cp866.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace platform {
namespace {

TEST(Cp866, RussianLettersBothWays) {
  EXPECT_EQ(cp866ToUtf8(uint8_t{0x80}), "А");
  EXPECT_EQ(cp866ToUtf8(uint8_t{0x9F}), "Я");
  EXPECT_EQ(cp866ToUtf8(uint8_t{0xA0}), "а");
  EXPECT_EQ(cp866ToUtf8(uint8_t{0xAF}), "п");
  // The small letters are split: the first 16 sit at 0xA0..0xAF, the other 16 at 0xE0..0xEF.
  EXPECT_EQ(cp866ToUtf8(uint8_t{0xE0}), "р");
  EXPECT_EQ(cp866ToUtf8(uint8_t{0xEF}), "я");
  EXPECT_EQ(cp866ToUtf8(uint8_t{0xF0}), "Ё");
  EXPECT_EQ(cp866ToUtf8(uint8_t{0xF1}), "ё");
  EXPECT_EQ(cp866ToUtf8("\x8F\xE0\xA8\xA2\xA5\xE2, COM1"), "Привет, COM1");
}

TEST(Cp866, LettersFollowTheAlphabet) {
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(cp866ToUnicode(static_cast<uint8_t>(0x80 + i)), char32_t(0x410 + i));
  }
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(cp866ToUnicode(static_cast<uint8_t>(0xA0 + i)), char32_t(0x430 + i));
    EXPECT_EQ(cp866ToUnicode(static_cast<uint8_t>(0xE0 + i)), char32_t(0x440 + i));
  }
}

TEST(Cp866, ControlCodesAndSymbolsShowTheirGlyphs) {
  EXPECT_EQ(cp866ToUtf8(uint8_t{0x00}), " ");
  EXPECT_EQ(cp866ToUtf8(uint8_t{0x01}), "☺");
  EXPECT_EQ(cp866ToUtf8(uint8_t{0x07}), "•");
  EXPECT_EQ(cp866ToUtf8(uint8_t{0x0D}), "♪");
  EXPECT_EQ(cp866ToUtf8(uint8_t{0x1F}), "▼");
  EXPECT_EQ(cp866ToUtf8(uint8_t{0x7F}), "⌂");
  EXPECT_EQ(cp866ToUtf8(uint8_t{0xB0}), "░");
  EXPECT_EQ(cp866ToUtf8(uint8_t{0xC9}), "╔");
  EXPECT_EQ(cp866ToUtf8(uint8_t{0xDB}), "█");
  EXPECT_EQ(cp866ToUtf8(uint8_t{0xFC}), "№");
  // The no-break space must stay distinct from the blank of 0x20, or the count of 255 glyphs below
  // would fail.
  EXPECT_EQ(cp866ToUtf8(uint8_t{0xFF}), "\u00A0");
}

TEST(Cp866, EveryByteComesBackFromItsGlyph) {
  std::set<std::string> glyphs;
  // Starts at 1 because byte 0 shows the same blank as 0x20 and so cannot come back as itself.
  for (int byte = 1; byte < 256; ++byte) {
    glyphs.insert(std::string(cp866ToUtf8(static_cast<uint8_t>(byte))));
    EXPECT_EQ(unicodeToCp866(cp866ToUnicode(static_cast<uint8_t>(byte))), byte) << "byte " << byte;
  }
  EXPECT_EQ(glyphs.size(), 255u);                              // no two bytes share a glyph
  EXPECT_EQ(unicodeToCp866(cp866ToUnicode(uint8_t{0})), ' ');  // NUL shows as a blank
}

TEST(Cp866, UnicodeToByte) {
  EXPECT_EQ(unicodeToCp866(U'\0'), 0x00);
  // A control character and the glyph of its code lead to the same byte: both U+007F and the house
  // sign give 0x7F.
  EXPECT_EQ(unicodeToCp866(U'\r'), 0x0D);
  EXPECT_EQ(unicodeToCp866(U'\x1B'), 0x1B);
  EXPECT_EQ(unicodeToCp866(U'A'), 0x41);
  EXPECT_EQ(unicodeToCp866(U'\x7F'), 0x7F);
  EXPECT_EQ(unicodeToCp866(U'☺'), 0x01);
  EXPECT_EQ(unicodeToCp866(U'⌂'), 0x7F);
  EXPECT_EQ(unicodeToCp866(U'Ж'), 0x86);
  EXPECT_EQ(unicodeToCp866(U'ё'), 0xF1);
  // A character outside the code page gives -1, which no byte value can equal.
  EXPECT_EQ(unicodeToCp866(U'é'), -1);
  EXPECT_EQ(unicodeToCp866(U'€'), -1);
  EXPECT_EQ(unicodeToCp866(U'\U0001F600'), -1);
}

}  // namespace
}  // namespace platform
