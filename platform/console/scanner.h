#pragma once
// scanf's side of the console: typed lines with echo, and the rest of the
// current line kept for the next conversion.
//
// Principles of operation:
// - The format holds exactly one conversion, "%d", "%u" or "%x", with
//   optional blanks around it, and the target is a 16-bit integer; both are
//   checked when the program is compiled.
// - Blanks, tabs and line ends before the number are skipped, waiting for
//   typed lines while nothing else is pending. "%d" and "%u" read an optional
//   sign and decimal digits (a '-' negates, as in C, also for "%u"); "%x"
//   reads an optional sign, an optional 0x or 0X and hexadecimal digits. The
//   value is kept modulo 2^16, so any digit string fits, and its low 16 bits
//   are stored. Blanks after the conversion skip blanks and line ends as in C,
//   waiting for a line if they run out.
// - Whatever follows the number stays pending for the next scan. Without a
//   number nothing is stored and nothing but the skipped blanks is taken.
// - A typed line is echoed through standard output: printable codes as
//   glyphs, Backspace erases the last character (nothing on an empty line),
//   Enter moves to column 1 of the next row and ends the line as "\n". A two
//   code key (0 and its scan code) and other control codes are dropped; a
//   line holds at most kMaxLineLength characters, further ones are dropped.
//
// Calls:
//   scan(fmt, &value, screen, keys)  1 when a value was stored, 0 when the
//                                    text is not a number, -1 at end of input
//   discardPending()                 drop the rest of the current line
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "console/key_input.h"
#include "console/screen.h"

namespace platform {

namespace scan_detail {

constexpr bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Never defined: a call during the compile-time check stops the compile.
void scanFormatNeedsOneConversionOfDUX();

}  // namespace scan_detail

template <class T>
class ScanString {
  static_assert(std::is_same_v<T, int16_t> || std::is_same_v<T, uint16_t>, "scan stores into an int16_t or a uint16_t");

 public:
  template <class Text>
    requires std::convertible_to<const Text&, std::string_view>
  consteval ScanString(const Text& text) {
    const std::string_view fmt = text;
    std::size_t pos = 0;
    while (pos < fmt.size() && scan_detail::isBlank(fmt[pos])) ++pos;
    if (fmt.size() - pos < 2 || fmt[pos] != '%') scan_detail::scanFormatNeedsOneConversionOfDUX();
    conversion_ = fmt[pos + 1];
    if (conversion_ != 'd' && conversion_ != 'u' && conversion_ != 'x') {
      scan_detail::scanFormatNeedsOneConversionOfDUX();
    }
    pos += 2;
    blanksAfter_ = pos < fmt.size();
    for (; pos < fmt.size(); ++pos) {
      if (!scan_detail::isBlank(fmt[pos])) scan_detail::scanFormatNeedsOneConversionOfDUX();
    }
  }

  constexpr char conversion() const { return conversion_; }
  constexpr bool blanksAfter() const { return blanksAfter_; }

 private:
  char conversion_ = 0;
  bool blanksAfter_ = false;
};

class Scanner {
 public:
  static constexpr std::size_t kMaxLineLength = 127;

  template <class T>
  int scan(ScanString<std::type_identity_t<T>> fmt, T* target, Screen& screen, KeyInput& keys) {
    uint16_t value = 0;
    const int result = scanValue(fmt.conversion(), fmt.blanksAfter(), value, screen, keys);
    if (result == 1) *target = static_cast<T>(value);
    return result;
  }

  void discardPending();

 private:
  int scanValue(char conversion, bool blanksAfter, uint16_t& value, Screen& screen, KeyInput& keys);
  bool skipBlanks(Screen& screen, KeyInput& keys);
  bool readLine(Screen& screen, KeyInput& keys);
  bool takeNumber(char conversion, uint16_t& value);

  std::string pending_;  // the rest of the current line, "\n" included
};

}  // namespace platform
