/*
 * Decides from the text alone whether a file name belongs to a record. A matcher keeps a view of
 * what is not yet consumed and cuts the stem and then the number off its front, so the remainder
 * must equal an extension. Temporary names are stripped of their wrapping and put to the same
 * test.
 */
#include "output/record_names.h"

#include <array>

namespace bench {

namespace {

constexpr std::string_view kTemporaryEnd = ".pcbench-tmp";

bool eat(std::string_view& s, std::string_view prefix) {
  if (!s.starts_with(prefix)) return false;
  s.remove_prefix(prefix.size());
  return true;
}

// A program number: 1, 2, ... without leading zeros.
bool eatNumber(std::string_view& s) {
  // The digits are never converted, so a number of any length passes without overflow.
  if (s.empty() || s[0] < '1' || s[0] > '9') return false;
  size_t digits = 1;
  while (digits < s.size() && s[digits] >= '0' && s[digits] <= '9') ++digits;
  s.remove_prefix(digits);
  return true;
}

// A device's record of program 1, or of program N with "-N".
bool isDeviceRecord(std::string_view name) {
  struct Kind {
    std::string_view stem, extension;
  };
  constexpr std::array<Kind, 4> kKinds = {
      {{"eeprom", ".txt"}, {"eeprom", ".log"}, {"signals", ".vcd"}, {"keyboard", ".json"}}};
  for (const Kind& k : kKinds) {
    std::string_view rest = name;
    if (!eat(rest, k.stem)) continue;
    // Without "-" the number is skipped; with it, a number must follow. "eeprom-3.log" leaves
    // ".log", which fails the first entry and matches the second, while "eeprom-.txt" fits none.
    if (eat(rest, "-") && !eatNumber(rest)) continue;
    if (rest == k.extension) return true;
  }
  return false;
}

}  // namespace

bool isRecordName(std::string_view name) {
  if (name == "ports.log" || isDeviceRecord(name)) return true;
  std::string_view rest = name;
  if (eat(rest, "program-")) return eatNumber(rest) && rest == ".json";
  // line-N-K.log, line-N-K.vcd and uart-N-K.json: program N's COMK.
  auto comRecord = [&](std::string_view stem, auto extensionFits) {
    return eat(rest, stem) && eatNumber(rest) && rest.size() >= 2 && rest[0] == '-' && rest[1] >= '1' &&
           rest[1] <= '4' && extensionFits(rest.substr(2));
  };
  if (name.starts_with("line-"))
    return comRecord("line-", [](std::string_view e) { return e == ".log" || e == ".vcd"; });
  if (name.starts_with("uart-")) return comRecord("uart-", [](std::string_view e) { return e == ".json"; });
  return false;
}

bool isRecordOrTemporaryName(std::string_view name) {
  // At least one character must remain between dot and ending. ".pcbench-tmp" alone also starts
  // with a dot, and without the size test the length below would wrap around.
  if (name.size() > kTemporaryEnd.size() + 1 && name.front() == '.' && name.ends_with(kTemporaryEnd))
    name = name.substr(1, name.size() - 1 - kTemporaryEnd.size());
  return isRecordName(name);
}

std::string temporaryName(std::string_view record) { return "." + std::string(record) + std::string(kTemporaryEnd); }

}  // namespace bench
