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
  EXPECT_EQ(cp866ToUtf8(uint8_t{0xE0}), "р");
  EXPECT_EQ(cp866ToUtf8(uint8_t{0xEF}), "я");
  EXPECT_EQ(cp866ToUtf8(uint8_t{0xF0}), "Ё");
  EXPECT_EQ(cp866ToUtf8(uint8_t{0xF1}), "ё");
  EXPECT_EQ(cp866ToUtf8("\x8F\xE0\xA8\xA2\xA5\xE2, COM1"), "Привет, COM1");

  std::string bytes;
  ASSERT_TRUE(utf8ToCp866("Выберите порт", bytes));
  EXPECT_EQ(bytes, "\x82\xEB\xA1\xA5\xE0\xA8\xE2\xA5 \xAF\xAE\xE0\xE2");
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
  EXPECT_EQ(cp866ToUtf8(uint8_t{0xFF}), "\u00A0");
}

TEST(Cp866, EveryByteComesBackThroughUtf8) {
  std::set<std::string> glyphs;
  for (int byte = 1; byte < 256; ++byte) {
    const std::string_view glyph = cp866ToUtf8(static_cast<uint8_t>(byte));
    glyphs.insert(std::string(glyph));
    std::string back;
    ASSERT_TRUE(utf8ToCp866(glyph, back)) << "byte " << byte;
    EXPECT_EQ(back, std::string(1, static_cast<char>(byte))) << "byte " << byte;
  }
  EXPECT_EQ(glyphs.size(), 255u);  // no two bytes share a glyph
  std::string blank;
  ASSERT_TRUE(utf8ToCp866(cp866ToUtf8(uint8_t{0}), blank));
  EXPECT_EQ(blank, " ");  // NUL shows as a blank
}

TEST(Cp866, UnicodeToByte) {
  EXPECT_EQ(unicodeToCp866(U'\0'), 0x00);
  EXPECT_EQ(unicodeToCp866(U'\r'), 0x0D);
  EXPECT_EQ(unicodeToCp866(U'\x1B'), 0x1B);
  EXPECT_EQ(unicodeToCp866(U'A'), 0x41);
  EXPECT_EQ(unicodeToCp866(U'\x7F'), 0x7F);
  EXPECT_EQ(unicodeToCp866(U'☺'), 0x01);
  EXPECT_EQ(unicodeToCp866(U'⌂'), 0x7F);
  EXPECT_EQ(unicodeToCp866(U'Ж'), 0x86);
  EXPECT_EQ(unicodeToCp866(U'ё'), 0xF1);
  EXPECT_EQ(unicodeToCp866(U'é'), -1);
  EXPECT_EQ(unicodeToCp866(U'€'), -1);
  EXPECT_EQ(unicodeToCp866(U'\U0001F600'), -1);
}

TEST(Cp866, Utf8DecodingRejectsBadTextAndLeavesOutUntouched) {
  const char* const bad[] = {
      "\x80",              // continuation without a lead
      "\xC3",              // cut short
      "\xD0\x41",          // lead followed by no continuation
      "\xC0\x80",          // overlong NUL
      "\xE0\x81\x81",      // overlong
      "\xED\xA0\x80",      // surrogate
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "\xFF",              // no such lead
      "caf\xC3\xA9",       // é has no byte
  };
  for (const char* text : bad) {
    std::string out = "kept";
    EXPECT_FALSE(utf8ToCp866(text, out)) << text;
    EXPECT_EQ(out, "kept");
  }
  std::string out = ">";
  ASSERT_TRUE(utf8ToCp866("Ок\t", out));
  EXPECT_EQ(out, ">\x8E\xAA\t");
}

}  // namespace
}  // namespace platform
