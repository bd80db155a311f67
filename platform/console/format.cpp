/*
 * Turns a checked printf-style format and its packed arguments into bytes appended to the caller's
 * string. formatArgs walks the format once, copies plain bytes and picks a helper by each
 * conversion's type letter, taking arguments strictly in order. Characters and texts end in
 * appendField, while integers lay out their own sign, zeros and digits.
 */
#include "console/format.h"

#include <algorithm>

namespace platform::format_detail {

namespace {

void appendPadding(std::string& out, int count, char fill) {
  // A count of zero or less adds nothing, so callers may pass a width minus a longer length; a
  // width never cuts a field.
  if (count > 0) out.append(static_cast<std::size_t>(count), fill);
}

// Writes text within the conversion's width, on the right unless '-' is given.
void appendField(std::string& out, const Conversion& conversion, std::string_view text) {
  const int padding = conversion.width - static_cast<int>(text.size());
  if (!conversion.leftAlign) appendPadding(out, padding, ' ');
  out += text;
  if (conversion.leftAlign) appendPadding(out, padding, ' ');
}

void appendText(std::string& out, const Conversion& conversion, const char* text) {
  // The text must be zero-terminated even when a precision is given, as its length is measured
  // before the cut. "%.3s" shows a null pointer as "(nu".
  std::string_view shown = text != nullptr ? std::string_view(text) : std::string_view("(null)");
  if (conversion.precision >= 0) {
    shown = shown.substr(0, static_cast<std::size_t>(conversion.precision));
  }
  appendField(out, conversion, shown);
}

void appendInteger(std::string& out, const Conversion& conversion, uint32_t bits) {
  const bool isSigned = conversion.type == 'd' || conversion.type == 'i';
  bool negative = false;
  uint32_t magnitude;
  if (isSigned) {
    // Without l only the low 16 bits count: 40000 under "%d" shows as -25536.
    const int32_t value =
        conversion.isLong ? static_cast<int32_t>(bits) : static_cast<int16_t>(static_cast<uint16_t>(bits));
    negative = value < 0;
    // Negating as unsigned avoids overflow: -2147483648 gives 2147483648, which an int32_t cannot
    // hold.
    magnitude = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  } else {
    magnitude = conversion.isLong ? bits : static_cast<uint16_t>(bits);
  }

  const bool isHex = conversion.type == 'x' || conversion.type == 'X';
  const uint32_t base = conversion.type == 'o' ? 8 : isHex ? 16 : 10;
  const char* digitSet = conversion.type == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  char digits[11];  // 32 bits in octal
  int count = 0;
  for (uint32_t rest = magnitude; rest != 0; rest /= base) digits[count++] = digitSet[rest % base];
  // The loop yields no digit for zero, so its '0' is added here, unless the precision is 0.
  if (magnitude == 0 && conversion.precision != 0) digits[count++] = '0';
  std::reverse(digits, digits + count);

  int zeros = std::max(conversion.precision - count, 0);
  // With # an octal number gets one leading 0 unless the precision supplied it: 8 shows as "010",
  // and 0 under "%#.0o" as "0".
  if (conversion.type == 'o' && conversion.alternate && zeros == 0 && (count == 0 || digits[0] != '0')) {
    zeros = 1;
  }

  std::string_view prefix;
  if (negative) {
    prefix = "-";
  } else if (isSigned && conversion.plusSign) {
    prefix = "+";
  } else if (isSigned && conversion.spaceSign) {
    prefix = " ";
  } else if (conversion.alternate && magnitude != 0 && conversion.type == 'x') {
    prefix = "0x";
  } else if (conversion.alternate && magnitude != 0 && conversion.type == 'X') {
    prefix = "0X";
  }

  const int padding = conversion.width - static_cast<int>(prefix.size()) - zeros - count;
  // A precision or '-' cancels the 0 flag: 42 is "+00042" under "%+06d" but "   042" under
  // "%06.3d". Spaces go before the prefix, zeros after it.
  const bool padWithZeros = conversion.zeroPad && !conversion.leftAlign && conversion.precision < 0;
  if (!conversion.leftAlign && !padWithZeros) appendPadding(out, padding, ' ');
  out += prefix;
  if (padWithZeros) appendPadding(out, padding, '0');
  appendPadding(out, zeros, '0');
  out.append(digits, static_cast<std::size_t>(count));
  if (conversion.leftAlign) appendPadding(out, padding, ' ');
}

}  // namespace

void formatArgs(std::string& out, std::string_view fmt, std::span<const Arg> args) {
  std::size_t next = 0;
  for (std::size_t pos = 0; pos < fmt.size();) {
    const char byte = fmt[pos++];
    if (byte != '%') {
      out += byte;
      continue;
    }
    // The format passed the compile-time check, so the conversion is valid
    // and has its argument.
    Conversion conversion;
    // Parsing only switches flags on, so each conversion starts from a fresh object.
    parseConversion(fmt, pos, conversion);
    switch (conversion.type) {
      case '%': out += '%'; break;
      case 'c': {
        const char shown = static_cast<char>(args[next++].bits);
        appendField(out, conversion, std::string_view(&shown, 1));
        break;
      }
      case 's': appendText(out, conversion, args[next++].text); break;
      default: appendInteger(out, conversion, args[next++].bits); break;
    }
  }
}

}  // namespace platform::format_detail
