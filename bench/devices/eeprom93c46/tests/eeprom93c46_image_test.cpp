/*
 * Tests the text form of the cell image in both directions: a round trip, the accepted spacing and
 * letter case, and the errors for malformed text. Most inputs are padded by words() to reach or
 * miss the 64 words the parser expects.
 */
#include "devices/eeprom93c46/eeprom93c46_image.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace bench {
namespace {

// Puts a line end after every eighth word and a blank after the others. The last word gets its
// separator too, so pieces can be joined with + directly.
std::string words(int count, const std::string& word = "abcd") {
  std::string text;
  for (int i = 0; i < count; ++i) text += word + (i % 8 == 7 ? "\n" : " ");
  return text;
}

TEST(EepromImage, TextRoundTripKeepsEveryCellInOrder) {
  EepromImage image;
  // Gives each cell a different word, so that swapped cells show: i * 0x0401 puts i in both the
  // top and the bottom six bits, and cell 1 becomes 0x0401 ^ 0x8000 = 0x8401.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint16_t>(i * 0x0401 ^ 0x8000);
  const std::string text = formatEepromImage(image);
  EXPECT_EQ(text.substr(0, 10), "8000 8401 ");
  EXPECT_EQ(parseEepromImage(text), image);
}

TEST(EepromImage, ParsesEitherCaseAndAnyBlankOrLineEnd) {
  const std::string text = "  ABcd\tFFFF\r\n0000" + std::string(" 1234") + "\n\n" + words(60) + "   ";
  const EepromImage image = parseEepromImage(text);
  EXPECT_EQ(image[0], 0xABCD);
  EXPECT_EQ(image[1], 0xFFFF);
  EXPECT_EQ(image[2], 0x0000);
  EXPECT_EQ(image[3], 0x1234);
  EXPECT_EQ(image[63], 0xABCD);
}

TEST(EepromImage, ErasedImageIsAllOnes) {
  for (uint16_t word : erasedEepromImage()) EXPECT_EQ(word, 0xFFFF);
}

TEST(EepromImage, MalformedTextThrowsOneLineNamingTheProblem) {
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"", "0 words, expected 64"},
      {words(63), "63 words, expected 64"},
      {words(65), "more than 64 words: word 65 is \"abcd\""},
      {words(2) + "12g4 " + words(61), "word 3 (cell 2) is \"12g4\", not four hexadecimal digits"},
      {"123 " + words(63), "word 1 (cell 0) is \"123\""},
      {words(10) + "12345 " + words(53), "word 11 (cell 10) is \"12345\""},
      {"1234,5678 " + words(62), "word 1 (cell 0) is \"1234,5678\""},
      {words(5) + "0x12 " + words(58), "word 6 (cell 5) is \"0x12\""},
      {words(1) + "\x01\xff" + " " + words(62), "word 2 (cell 1) is \"\\x01\\xff\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      parseEepromImage(c.text);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      const std::string what = e.what();
      // A substring is enough, so the message may say more around it.
      EXPECT_NE(what.find(c.message), std::string::npos) << what;
      EXPECT_EQ(what.find('\n'), std::string::npos) << what;
    }
  }
}

}  // namespace
}  // namespace bench
