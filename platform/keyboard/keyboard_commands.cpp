/*
 * Keeps at most one pending command between calls and pairs it with the next byte below 0xED.
 */
#include "keyboard/keyboard_commands.h"

namespace platform {

namespace {
constexpr uint8_t kSetIndicators = 0xED, kSetTypematic = 0xF3, kResend = 0xFE;
constexpr uint8_t kFirstCommand = kSetIndicators;
}  // namespace

std::optional<KeyboardSetting> KeyboardCommands::take(uint8_t byte) {
  if (byte == kResend) return std::nullopt;
  if (awaiting_ && byte < kFirstCommand) {
    KeyboardSetting setting{*awaiting_, byte};
    awaiting_.reset();
    return setting;
  }
  // Reached by new commands and stray arguments alike, so F3 F4 20 sets nothing: F4 has already
  // dropped F3.
  awaiting_.reset();
  if (byte == kSetIndicators) awaiting_ = KeyboardSetting::Kind::Indicators;
  if (byte == kSetTypematic) awaiting_ = KeyboardSetting::Kind::Typematic;
  return std::nullopt;
}

}  // namespace platform
