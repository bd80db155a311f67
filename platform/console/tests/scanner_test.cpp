/*
 * Runs Scanner against a real Screen and a scripted keyboard, so each test can check the stored
 * value, the echo and the keys consumed. Typed text is queued first, with "\r" as Enter; a scan
 * then pulls keys only when its pending text runs out. Scanner, screen and keys live for one test,
 * so successive scans within it share the pending line and the cursor.
 */
#include "console/scanner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
namespace {

// Keys typed in advance; end of input once they are used up.
class TypedKeys : public KeyInput {
 public:
  void type(std::string_view text) {
    // The cast keeps bytes from 0x80 up positive; where char is signed, 0xFF would otherwise
    // become -1, which is kEndOfInput.
    for (char c : text) codes_.push_back(static_cast<uint8_t>(c));
  }
  // Queues codes that a string literal cannot carry, such as 0, which would end the text.
  void typeCode(int code) { codes_.push_back(code); }
  // Reaching the end changes nothing, so keys typed later are still delivered.
  int readKey() override { return next_ < codes_.size() ? codes_[next_++] : kEndOfInput; }
  std::size_t left() const { return codes_.size() - next_; }

 private:
  std::vector<int> codes_;
  std::size_t next_ = 0;
};

class ScannerTest : public testing::Test {
 protected:
  // Screen gives its members no initial values, so cells and cursor are undefined until this call.
  void SetUp() override { screen.reset(); }

  std::string row(int number, int width) const {
    std::string text;
    for (int column = 1; column <= width; ++column) {
      text += static_cast<char>(screen.cell(column, number));
    }
    return text;
  }

  Screen screen;
  TypedKeys keys;
  Scanner scanner;
};

TEST_F(ScannerTest, RestOfTheLineStaysPendingForTheNextScan) {
  keys.type("12abc\r");
  int16_t number = 0;
  uint16_t hex = 0;
  EXPECT_EQ(scanner.scan("%d", &number, screen, keys), 1);
  EXPECT_EQ(number, 12);
  EXPECT_EQ(scanner.scan("%x", &hex, screen, keys), 1);  // no keys left: must not read
  EXPECT_EQ(hex, 0xABC);
}

TEST_F(ScannerTest, NumbersSeparatedByBlanksComeFromOneLine) {
  keys.type(" 12  34\r");
  int16_t first = 0, second = 0;
  EXPECT_EQ(scanner.scan("%d", &first, screen, keys), 1);
  // The blank after the conversion skips the line end and asks for another line. No keys are left,
  // yet the result stays 1 because the number was already read.
  EXPECT_EQ(scanner.scan(" %d ", &second, screen, keys), 1);
  EXPECT_EQ(first, 12);
  EXPECT_EQ(second, 34);
}

TEST_F(ScannerTest, WithoutANumberNothingIsTakenOrStored) {
  keys.type("-abc\r7\r");
  int16_t value = 99;
  EXPECT_EQ(scanner.scan("%d", &value, screen, keys), 0);
  // The '-' was not taken by the failed scan, so this one meets the same "-abc" again.
  EXPECT_EQ(scanner.scan("%d", &value, screen, keys), 0);
  EXPECT_EQ(value, 99);
  EXPECT_EQ(keys.left(), 2u);  // the second line was not read
  scanner.discardPending();
  EXPECT_EQ(scanner.scan("%d", &value, screen, keys), 1);
  EXPECT_EQ(value, 7);
}

TEST_F(ScannerTest, BlankLinesAreSkippedWithTheirEcho) {
  keys.type("\r   \r  42\r");
  uint16_t value = 0;
  EXPECT_EQ(scanner.scan("%u", &value, screen, keys), 1);
  EXPECT_EQ(value, 42);
  // Each of the two blank lines took a row of its own, so the number is echoed on row 3.
  EXPECT_EQ(row(3, 5), "  42 ");
  EXPECT_EQ(screen.cursorColumn(), 1);
  EXPECT_EQ(screen.cursorRow(), 4);
}

TEST_F(ScannerTest, EchoStartsAtTheCursorAndEnterEndsTheRow) {
  screen.window(10, 5, 30, 10);
  for (char c : std::string_view("Adr: ")) screen.streamPut(static_cast<uint8_t>(c));
  keys.type("5\r");
  int16_t value = 0;
  EXPECT_EQ(scanner.scan("%d", &value, screen, keys), 1);
  // The prompt fills columns 10 to 14 of row 5, so the echo lands in column 15. Enter then goes to
  // screen column 1, not to the window's left edge.
  EXPECT_EQ(screen.cell(15, 5), '5');
  EXPECT_EQ(screen.cursorColumn(), 1);
  EXPECT_EQ(screen.cursorRow(), 6);
}

TEST_F(ScannerTest, BackspaceEditsTheLineAndItsEcho) {
  screen.gotoxy(79, 1);
  // The x fills column 80 and the cursor wraps to row 2. Two Backspaces bring it back to column
  // 79, and the third must not move it further, so the 2 lands there.
  keys.type("1x\b\b\b2");  // the third Backspace finds the line empty
  keys.type("34\b\r");
  int16_t value = 0;
  EXPECT_EQ(scanner.scan("%d", &value, screen, keys), 1);
  EXPECT_EQ(value, 23);
  EXPECT_EQ(screen.cell(79, 1), '2');
  EXPECT_EQ(screen.cell(80, 1), '3');
  EXPECT_EQ(screen.cell(1, 2), ' ');  // the 4, erased after a wrap
  EXPECT_EQ(screen.cursorRow(), 3);
}

TEST_F(ScannerTest, BackspaceErasesBackAcrossAWrap) {
  screen.gotoxy(80, 1);
  // The 1 is in column 80 and the 2 in column 1 of the next row; the second Backspace has to cross
  // back to row 1.
  keys.type("12\b\b5\r");
  int16_t value = 0;
  EXPECT_EQ(scanner.scan("%d", &value, screen, keys), 1);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(screen.cell(80, 1), '5');
  EXPECT_EQ(screen.cell(1, 2), ' ');
}

TEST_F(ScannerTest, TwoCodeKeysAndControlCodesAreDropped) {
  keys.typeCode(0);
  keys.typeCode(0x48);  // scan code of an arrow key, '8' as a byte
  // Dropped codes do not separate digits, so the 1 and the 2 join to 12. They are not echoed
  // either, hence no bell.
  keys.type("1\x1B\t\a2\r");
  int16_t value = 0;
  EXPECT_EQ(scanner.scan("%d", &value, screen, keys), 1);
  EXPECT_EQ(value, 12);
  EXPECT_EQ(row(1, 3), "12 ");
  EXPECT_EQ(screen.bells(), 0u);
}

TEST_F(ScannerTest, ALineHoldsAtMost127Characters) {
  keys.type(std::string(127, '0'));
  // Both digits come after the line is full. Had they been kept, the value would be 56.
  keys.type("56\r");
  int16_t value = -1;
  EXPECT_EQ(scanner.scan("%d", &value, screen, keys), 1);
  EXPECT_EQ(value, 0);
  // 127 characters are one row of 80 and 47 more, so column 47 of row 2 is the last one echoed.
  EXPECT_EQ(screen.cell(47, 2), '0');
  EXPECT_EQ(screen.cell(48, 2), ' ');
  EXPECT_EQ(screen.cursorRow(), 3);
}

TEST_F(ScannerTest, LongDigitStringsKeepTheLow16Bits) {
  // The scanner reduces after each digit, which leaves the same remainder as reducing the whole
  // number, so even 25 digits need no wider type.
  keys.type("123456789 65537 FFFFF 1234567890123456789012345\r");
  uint16_t unsignedValue = 0;
  int16_t signedValue = 0;
  EXPECT_EQ(scanner.scan("%u", &unsignedValue, screen, keys), 1);
  EXPECT_EQ(unsignedValue, 52501);  // 123456789 - 1883 * 65536
  EXPECT_EQ(scanner.scan("%d", &signedValue, screen, keys), 1);
  EXPECT_EQ(signedValue, 1);
  EXPECT_EQ(scanner.scan("%x", &unsignedValue, screen, keys), 1);
  EXPECT_EQ(unsignedValue, 0xFFFF);
  EXPECT_EQ(scanner.scan("%u", &unsignedValue, screen, keys), 1);
  EXPECT_EQ(unsignedValue, 57209);  // 1234567890123456789012345 mod 65536
}

TEST_F(ScannerTest, SignsAsInC) {
  keys.type("-1 -1 +7 -32768 40000\r");
  int16_t signedValue = 0;
  uint16_t unsignedValue = 0;
  EXPECT_EQ(scanner.scan("%d", &signedValue, screen, keys), 1);
  EXPECT_EQ(signedValue, -1);
  EXPECT_EQ(scanner.scan("%u", &unsignedValue, screen, keys), 1);
  // The sign negates modulo 2^16: 0 - 1 gives 65535.
  EXPECT_EQ(unsignedValue, 65535);
  EXPECT_EQ(scanner.scan("%d", &signedValue, screen, keys), 1);
  EXPECT_EQ(signedValue, 7);
  EXPECT_EQ(scanner.scan("%d", &signedValue, screen, keys), 1);
  // 32768 is 0x8000 and its negation modulo 2^16 is 0x8000 again, which reads as -32768 in an
  // int16_t.
  EXPECT_EQ(signedValue, -32768);
  EXPECT_EQ(scanner.scan("%d", &signedValue, screen, keys), 1);
  EXPECT_EQ(signedValue, 40000 - 65536);
}

TEST_F(ScannerTest, HexAcceptsA0xPrefix) {
  keys.type("0x1F 0XaB 0xg\r");
  uint16_t value = 0;
  EXPECT_EQ(scanner.scan("%x", &value, screen, keys), 1);
  EXPECT_EQ(value, 0x1F);
  EXPECT_EQ(scanner.scan("%x", &value, screen, keys), 1);
  EXPECT_EQ(value, 0xAB);
  EXPECT_EQ(scanner.scan("%x", &value, screen, keys), 1);  // the 0 of "0xg"
  EXPECT_EQ(value, 0);
  // A value other than 0 shows that the failing scan leaves the target alone.
  value = 5;
  EXPECT_EQ(scanner.scan("%x", &value, screen, keys), 0);  // "xg" is left
  EXPECT_EQ(value, 5);
}

TEST_F(ScannerTest, DecimalStopsAtAHexDigit) {
  keys.type("0x10\r");
  uint16_t value = 9;
  // Only "%x" knows the prefix; "%u" takes the 0 and stops at the x.
  EXPECT_EQ(scanner.scan("%u", &value, screen, keys), 1);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(scanner.scan("%x", &value, screen, keys), 0);  // "x10" is not hex
}

TEST_F(ScannerTest, EndOfInput) {
  int16_t value = 3;
  EXPECT_EQ(scanner.scan("%d", &value, screen, keys), -1);
  // The digits are typed and echoed, but without Enter the line never becomes pending, so the scan
  // reports end of input and the target keeps its 3.
  keys.type("12");  // a line never ended
  EXPECT_EQ(scanner.scan("%d", &value, screen, keys), -1);
  EXPECT_EQ(value, 3);
}

TEST_F(ScannerTest, EndOfInputWhileSkippingBlanksAfterAConversion) {
  keys.type("5\r");
  int16_t value = 0;
  // The value was stored before the keys ran out, so the result is 1 and not -1.
  EXPECT_EQ(scanner.scan("%d ", &value, screen, keys), 1);
  EXPECT_EQ(value, 5);
}

}  // namespace
}  // namespace platform
