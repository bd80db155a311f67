/*
 * Feeds whole byte sequences to a fresh KeyboardCommands and compares the completed settings in
 * order, so each case shows how a byte affects those after it.
 */
#include "keyboard/keyboard_commands.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

using Kind = KeyboardSetting::Kind;

std::vector<KeyboardSetting> settingsOf(const std::vector<uint8_t>& bytes) {
  KeyboardCommands keyboard;
  std::vector<KeyboardSetting> settings;
  // Bytes that complete nothing leave no entry, so four bytes F3 64 ED 01 give two settings.
  for (uint8_t byte : bytes)
    if (auto setting = keyboard.take(byte)) settings.push_back(*setting);
  return settings;
}

TEST(KeyboardCommands, ReadsTheBytesAsAnAtKeyboardDoes) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<KeyboardSetting> settings;
  };
  // An empty expected list means that no byte of the sequence may complete a setting.
  const Case cases[] = {
      {"kbdset's four bytes", {0xF3, 0x64, 0xED, 0x01}, {{Kind::Typematic, 0x64}, {Kind::Indicators, 0x01}}},
      {"a command in place of the argument", {0xF3, 0xED, 0x04}, {{Kind::Indicators, 0x04}}},
      {"resend keeps the wait", {0xED, 0xFE, 0x02}, {{Kind::Indicators, 0x02}}},
      {"an argument with no command", {0x64, 0x01}, {}},
      {"another command ends the wait", {0xF3, 0xF4, 0x20}, {}},
      {"one argument per command", {0xED, 0x01, 0x02}, {{Kind::Indicators, 0x01}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(settingsOf(c.bytes), c.settings);
  }
}

}  // namespace
}  // namespace platform
