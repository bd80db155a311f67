#pragma once
// Pieces of hand-written JSON for the keyboard's record.
//   jsonString(text)   text as a JSON string: quoted, with quotes, backslashes
//                      and control characters escaped
//   jsonSeconds(t)     a virtual time as a JSON number of seconds, exact to
//                      the nanosecond, without trailing zeros ("1.001", "0")
//   jsonHexByte(b)     a byte as a JSON string of two lowercase hex digits
#include <cstdint>
#include <string>
#include <string_view>

#include "core/time.h"

namespace bench {

std::string jsonString(std::string_view text);
std::string jsonSeconds(Time t);
std::string jsonHexByte(uint8_t byte);

}  // namespace bench
