/*
 * Checks printf-style formatting with the integer sizes of a 16-bit C program: plain conversions
 * cut their argument to 16 bits, those with "l" keep 32. Most cases go through a helper that
 * starts from an empty string; the last test calls formatTo directly to show that it appends.
 */
#include "console/format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace platform {
namespace {

// type_identity_t keeps the format out of deduction: Args come from the values alone, and the
// literal then converts to FormatString.
template <class... Args>
std::string format(FormatString<std::type_identity_t<Args>...> fmt, const Args&... args) {
  std::string out;
  formatTo(out, fmt, args...);
  return out;
}

TEST(FormatSixteenBits, PlainIntegersAreCutTo16Bits) {
  EXPECT_EQ(format("%04x", int16_t{-1}), "ffff");
  EXPECT_EQ(format("%04X", int16_t{-2}), "FFFE");
  EXPECT_EQ(format("%u", -1), "65535");
  // 70000 - 65536 = 4464.
  EXPECT_EQ(format("%u", 70000), "4464");
  // Bit 15 is the sign once the value is cut to 16 bits.
  EXPECT_EQ(format("%d", 0x8000), "-32768");
  EXPECT_EQ(format("%d", 0x7FFF), "32767");
  EXPECT_EQ(format("%d", uint16_t{65535}), "-1");
  EXPECT_EQ(format("%i", int8_t{-5}), "-5");
  EXPECT_EQ(format("%x", 0x12345678u), "5678");
  EXPECT_EQ(format("%o", -1), "177777");
}

TEST(FormatSixteenBits, LongIntegersKeep32Bits) {
  EXPECT_EQ(format("%lu", 115200), "115200");
  EXPECT_EQ(format("%lu", uint32_t{0xFFFFFFFF}), "4294967295");
  EXPECT_EQ(format("%ld", -70000L), "-70000");
  EXPECT_EQ(format("%ld", int32_t{INT32_MIN}), "-2147483648");
  EXPECT_EQ(format("%lx", 0x1234ABCDu), "1234abcd");
  EXPECT_EQ(format("%ld", int16_t{-1}), "-1");
  // The value is sign-extended to 32 bits before it is read as unsigned.
  EXPECT_EQ(format("%lu", int16_t{-1}), "4294967295");
}

TEST(FormatFlags, WidthPrecisionAndFlagsActAsInC) {
  EXPECT_EQ(format("[%5d]", 42), "[   42]");
  EXPECT_EQ(format("[%-5d]", 42), "[42   ]");
  EXPECT_EQ(format("[%05d]", -42), "[-0042]");
  EXPECT_EQ(format("[%+d]", 7), "[+7]");
  EXPECT_EQ(format("[% d]", 7), "[ 7]");
  EXPECT_EQ(format("[%+ d]", 7), "[+7]");
  EXPECT_EQ(format("[%+u]", 7), "[7]");
  EXPECT_EQ(format("[%.3d]", 7), "[007]");
  // A precision switches the 0 flag off, so the three digits are padded with blanks.
  EXPECT_EQ(format("[%08.3d]", 7), "[     007]");
  EXPECT_EQ(format("[%-05d]", 7), "[7    ]");
  EXPECT_EQ(format("[%.0d]", 0), "[]");
  EXPECT_EQ(format("[%#x]", 255), "[0xff]");
  // The prefix counts towards the width: 2 characters and 4 digits make 6.
  EXPECT_EQ(format("[%#06X]", 255), "[0X00FF]");
  EXPECT_EQ(format("[%#x]", 0), "[0]");
  EXPECT_EQ(format("[%#o]", 8), "[010]");
  // Precision 0 prints no digits for zero, but "#" with "o" still demands a leading 0.
  EXPECT_EQ(format("[%#.0o]", 0), "[0]");
  EXPECT_EQ(format("[%2d]", 12345), "[12345]");
}

TEST(FormatText, CharactersAndStrings) {
  // %c keeps the low byte: 0x142 becomes 0x42, 'B'.
  EXPECT_EQ(format("%c%c", 'A', 0x142), "AB");
  EXPECT_EQ(format("[%3c]", 'x'), "[  x]");
  EXPECT_EQ(format("[%-3c]", 'x'), "[x  ]");
  // The length is given because a plain "\0" literal would make an empty string.
  EXPECT_EQ(format("%c", 0), std::string(1, '\0'));
  EXPECT_EQ(format("[%s]", "COM1"), "[COM1]");
  EXPECT_EQ(format("[%6s]", "ab"), "[    ab]");
  EXPECT_EQ(format("[%-6s]", "ab"), "[ab    ]");
  EXPECT_EQ(format("[%.2s]", "abcdef"), "[ab]");
  char buffer[] = "mutable";
  EXPECT_EQ(format("%s", buffer), "mutable");
  const char* none = nullptr;
  EXPECT_EQ(format("%s", none), "(null)");
}

TEST(FormatText, OtherBytesPassUnchanged) {
  // Bytes from 0x80 up are copied as they are, not decoded as UTF-8.
  EXPECT_EQ(format("100%% \x8F\xE0\xA8\n\t\r"), "100% \x8F\xE0\xA8\n\t\r");
  EXPECT_EQ(format("\xAD\xA5 %d \xFF", 5), "\xAD\xA5 5 \xFF");
}

TEST(FormatTo, AppendsToWhatIsThere) {
  std::string out = "COM";
  formatTo(out, "%d: %04x", 2, 0x2F8);
  EXPECT_EQ(out, "COM2: 02f8");
}

}  // namespace
}  // namespace platform
