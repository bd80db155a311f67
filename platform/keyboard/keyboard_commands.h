#pragma once
// The bytes a program sends to an AT keyboard, read as the keyboard reads
// them, down to the two settings the console's keyboard calls can carry out.
//
// Principles of operation:
// - F3 (typematic) and ED (indicators) wait for an argument byte; the
//   argument completes the command.
// - A command byte (ED or above) in place of an argument gives the pending
//   command up and is taken as a command; FE (resend) leaves the wait in
//   place, since it only asks for the last answer again.
// - A byte below ED with no command pending, and every other command, sets
//   nothing.
//
//   KeyboardCommands::take(byte)  the setting the byte completes, if any
#include <cstdint>
#include <optional>

namespace platform {

struct KeyboardSetting {
  enum class Kind : uint8_t { Typematic, Indicators } kind;
  uint8_t argument;
  bool operator==(const KeyboardSetting&) const = default;
};

class KeyboardCommands {
 public:
  std::optional<KeyboardSetting> take(uint8_t byte);

 private:
  std::optional<KeyboardSetting::Kind> awaiting_;
};

}  // namespace platform
