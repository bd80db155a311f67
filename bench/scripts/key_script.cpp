/*
 * Turns a key script into timed events. A token either moves the current time forward or emits
 * events stamped with it. `use` gets them token by token, so the events before a token that step()
 * refuses have already been handed over when ScriptError is thrown. The table of named keys also
 * serves the way back, from codes to a name.
 */
#include "scripts/key_script.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "scripts/script_error.h"
#include "scripts/token_values.h"
#include "scripts/tokenizer.h"

namespace bench {
namespace {

struct NamedKey {
  std::string_view name;  // as written; matched without regard to case
  std::vector<uint8_t> codes;
};

// Built on first use and kept until the program ends. A leading 0 marks a key with two codes: Up
// is 0, then 48 hex.
const std::vector<NamedKey>& namedKeys() {
  static const std::vector<NamedKey> keys = {
      {"Enter", {13}},    {"Esc", {27}},       {"Backspace", {8}},  {"Tab", {9}},         {"Space", {32}},
      {"Up", {0, 0x48}},  {"Down", {0, 0x50}}, {"Left", {0, 0x4B}}, {"Right", {0, 0x4D}}, {"Home", {0, 0x47}},
      {"End", {0, 0x4F}}, {"PgUp", {0, 0x49}}, {"PgDn", {0, 0x51}}, {"Ins", {0, 0x52}},   {"Del", {0, 0x53}},
      {"F1", {0, 0x3B}},  {"F2", {0, 0x3C}},   {"F3", {0, 0x3D}},   {"F4", {0, 0x3E}},    {"F5", {0, 0x3F}},
      {"F6", {0, 0x40}},  {"F7", {0, 0x41}},   {"F8", {0, 0x42}},   {"F9", {0, 0x43}},    {"F10", {0, 0x44}},
      {"F11", {0, 0x85}}, {"F12", {0, 0x86}},
  };
  return keys;
}

// Folds ASCII letters only, whatever the locale; other bytes pass unchanged.
std::string lowerCase(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

class KeyScriptParser {
 public:
  KeyScriptParser(std::string_view fileName, ToCp866 toCp866, const std::function<void(const KeyEvent&)>& use)
      : fileName_(fileName), toCp866_(toCp866), use_(use) {}

  void run(std::string_view text) {
    forEachToken(text, fileName_, [this](const Token& token) { step(token); });
  }

 private:
  void step(const Token& token) {
    // Quoted text is settled before any keyword, so "obf" in quotes types three keys instead of
    // raising the status bit.
    if (token.quoted) {
      type(token);
      return;
    }
    std::string word = lowerCase(token.text);
    if (word.starts_with('@')) {
      moveTo(token);
    } else if (word == "obf") {
      use_({at_, KeyEvent::Kind::OutputBufferFull, {}});
    } else if (word.starts_with("0x")) {
      rawCode(token);
    } else {
      namedKey(token, word);
    }
  }

  void type(const Token& token) {
    for (uint8_t code : textBytes(token, fileName_, toCp866_)) press(code);
  }

  void moveTo(const Token& token) {
    Time at = atTime(token, fileName_);
    // An equal time passes, and since at_ starts at -1, so does a first @0.
    if (at < at_) fail(token, "earlier than the time before it");
    at_ = at;
  }

  // Gives one single-code event per token: 0x00 0x48 makes two events, where Up makes one event
  // holding both codes.
  void rawCode(const Token& token) {
    std::optional<uint8_t> code = hexByte(std::string_view(token.text).substr(2));
    if (!code) fail(token, "a raw code is 0x and two hex digits");
    press(*code);
  }

  void namedKey(const Token& token, const std::string& word) {
    const auto& keys = namedKeys();
    auto key = std::find_if(keys.begin(), keys.end(), [&](const NamedKey& k) { return lowerCase(k.name) == word; });
    if (key == keys.end()) fail(token, "unknown key name");
    use_({at_, KeyEvent::Kind::Key, key->codes});
  }

  void press(uint8_t code) { use_({at_, KeyEvent::Kind::Key, {code}}); }

  [[noreturn]] void fail(const Token& token, std::string_view problem) const {
    throw ScriptError(fileName_, token.line, token.text, problem);
  }

  std::string_view fileName_;
  ToCp866 toCp866_;
  // Only a reference: the caller's function has to outlive the parser, which holds because
  // parseKeyScript() uses a temporary parser within one call.
  const std::function<void(const KeyEvent&)>& use_;
  Time at_ = kWhenAsked;
};

}  // namespace

// Compares the whole code list, so {13} gives Enter, while {0} alone gives nothing.
std::optional<std::string_view> keyName(const std::vector<uint8_t>& codes) {
  for (const NamedKey& k : namedKeys())
    if (k.codes == codes) return k.name;
  return std::nullopt;
}

void parseKeyScript(std::string_view text, std::string_view fileName, ToCp866 toCp866,
                    const std::function<void(const KeyEvent&)>& use) {
  KeyScriptParser(fileName, toCp866, use).run(text);
}

}  // namespace bench
