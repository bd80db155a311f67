/*
 * Reads a peer script into blocks of bytes, each with its earliest time and line divisor. Tokens
 * change the running time or the script's settings, and bytes take the time and divisor as they
 * stand at that point. The divisor left at the end is the one the script keeps for receiving and
 * answering, so a trailing speed= matters even with no bytes after it.
 */
#include "scripts/peer_script.h"

#include <charconv>

#include "scripts/script_error.h"
#include "scripts/token_values.h"
#include "scripts/tokenizer.h"

namespace bench {

PeerScript parsePeerScript(std::string_view text, std::string_view fileName, ToCp866 toCp866) {
  PeerScript script;
  Time at = 0;
  auto add = [&](uint8_t byte) {
    // A new block starts only when the time or speed really differs: "ab" speed=9600 "c" stays one
    // block of three bytes, as 9600 is the default divisor 12.
    if (script.sends.empty() || script.sends.back().notBefore != at || script.sends.back().divisor != script.divisor)
      script.sends.push_back({at, script.divisor, {}});
    script.sends.back().bytes.push_back(byte);
  };
  forEachToken(text, fileName, [&](const Token& token) {
    auto fail = [&](std::string_view problem) { throw ScriptError(fileName, token.line, token.text, problem); };
    if (token.quoted) {
      for (uint8_t byte : textBytes(token, fileName, toCp866)) add(byte);
    } else if (token.text.starts_with("0x") || token.text.starts_with("0X")) {
      std::optional<uint8_t> byte = hexByte(token.text.substr(2));
      if (!byte) fail("a raw byte is 0x and two hexadecimal digits");
      add(*byte);
    } else if (token.text == "@setup") {
      // A speed= may stand before @setup, as it neither adds a byte nor moves the time.
      if (script.fromSetUp || !script.sends.empty() || at != 0)
        fail("@setup comes once, before every byte and @SECONDS");
      script.fromSetUp = true;
    } else if (token.text.starts_with("@")) {
      Time t = atTime(token, fileName);
      if (t < at) fail("earlier than a time before it");
      at = t;
    } else if (token.text.starts_with("speed=")) {
      std::string_view digits = std::string_view(token.text).substr(6);
      uint32_t speed = 0;
      auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), speed);
      // 9600 gives divisor 12, while 7 leaves a remainder of 1 and is refused. The zero test has
      // to come before the division, and the end test refuses trailing characters, as in 9600x.
      if (error != std::errc() || end != digits.data() + digits.size() || speed == 0 || 115200 % speed != 0)
        fail("a speed is 115200 divided by a whole number of bits per second");
      script.divisor = 115200 / speed;
    } else if (token.text == "echo-nul") {
      script.echoNul = true;
    } else {
      fail("not a string, 0xNN, @SECONDS, @setup, speed=BPS or echo-nul");
    }
  });
  return script;
}

}  // namespace bench
