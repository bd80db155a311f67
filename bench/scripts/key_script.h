#pragma once
// Key scripts: the keys one program is given, and when.
//
// A script is a sequence of tokens (see tokenizer.h):
//   "text"     types each character of the UTF-8 text as one key whose code
//              is the character's code page 866 byte
//   Enter Esc Backspace Tab Space
//              keys with one code: 13 27 8 9 32
//   Up Down Left Right Home End PgUp PgDn Ins Del F1 .. F12
//              keys with two codes, 0 then the key's scan code, as the PC's
//              keyboard BIOS gives them
//   0xNN       a key with one raw code, two hex digits
//   @SECONDS   the keys after it arrive at that virtual time (decimal
//              seconds, such as @1.5 or @0.000250; never earlier than an
//              earlier @). Keys before the first @ are there whenever the
//              program asks (kWhenAsked).
//   OBF        at its time, the keyboard controller's output-buffer-full
//              status bit rises with no key
// Key names and OBF are matched without regard to case.
//
// Calls:
//   parseKeyScript(text, fileName, toCp866, use)
//       hands the events of the script to `use` in order, as they are read;
//       toCp866 gives a character's code page 866 byte, or -1 when it has
//       none (platform::unicodeToCp866). Throws ScriptError naming the file,
//       line and token of the first fault.
//   keyName(codes)
//       the name of the key with these codes, as this list writes it
//       (Enter, F1, PgUp), or nothing for a key without one
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "core/time.h"
#include "scripts/token_values.h"

namespace bench {

// The time of keys typed ahead: in the buffer before the program first asks.
inline constexpr Time kWhenAsked = -1;

struct KeyEvent {
  Time at;
  enum class Kind { Key, OutputBufferFull } kind;
  std::vector<uint8_t> codes;  // one or two for a key, none for OutputBufferFull
};

void parseKeyScript(std::string_view text, std::string_view fileName, ToCp866 toCp866,
                    const std::function<void(const KeyEvent&)>& use);
std::optional<std::string_view> keyName(const std::vector<uint8_t>& codes);

}  // namespace bench
