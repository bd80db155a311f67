/*
 * Builds complete JSON values from strings, times and bytes, keeping no state between calls.
 */
#include "devices/keyboard/json_text.h"

#include <cstdio>

namespace bench {

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative; without the cast it would
        // be escaped as a control character.
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string jsonSeconds(Time t) {
  // Whole seconds and nanoseconds apart, so no digit is lost to floating point.
  std::string out = t < 0 ? "-" : "";
  // Negating as unsigned also works for the lowest Time, whose positive value Time cannot hold.
  uint64_t magnitude = t < 0 ? 0 - static_cast<uint64_t>(t) : static_cast<uint64_t>(t);
  out += std::to_string(magnitude / kSecond);
  if (uint64_t nanoseconds = magnitude % kSecond) {
    std::string fraction = std::to_string(nanoseconds);
    // 1'001'000'000 ns leaves 1000000, padded to 001000000 and trimmed to 001, giving 1.001.
    fraction.insert(0, 9 - fraction.size(), '0');
    fraction.erase(fraction.find_last_not_of('0') + 1);
    out += "." + fraction;
  }
  return out;
}

std::string jsonHexByte(uint8_t byte) {
  // Two quotes, two digits and the closing null.
  char hex[5];
  std::snprintf(hex, sizeof hex, "\"%02x\"", byte);
  return hex;
}

}  // namespace bench
