#pragma once
// The bytes a program writes to the keyboard controller's data port 0x60,
// carried out by the kernel's keyboard on a virtual console (/dev/ttyN)
// through its console calls (linux/kd.h) instead of over the keyboard cable.
//
// Principles of operation:
// - The bytes are read as an AT keyboard reads them (keyboard_commands.h):
//   the argument of F3 becomes KDKBDREP (its delay in ms, its period
//   1000 / rate, see keyboard/typematic.h), the argument of ED becomes
//   KDSETLED (bit 0 Scroll, 1 Num, 2 Caps Lock, the same bits on both).
//   Other bytes change nothing here.
// - open() checks that the device is a virtual console (KDGETLED) and that
//   the kernel lets this process set the typematic rate (KDKBDREP with
//   zeros, which reads the rate and changes nothing): it takes
//   CAP_SYS_TTY_CONFIG, which also allows KDSETLED.
// - A call the kernel refuses mid-run is reported through failure().
//
// Calls:
//   ConsoleKeyboard::open(path, error)  nullptr and one line in `error`
//   write(byte)                         a byte the program sent to 0x60
//   failure()                           empty, or the line saying what failed
//   describe()                          the console and what the program
//                                       set on it, for people: "/dev/tty3
//                                       delay 250 ms rate 30.0 cps lights Num"
//   changes()                           counts the changes of what
//                                       describe() says
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "keyboard/keyboard_commands.h"

namespace platform {

class ConsoleKeyboard {
 public:
  static std::unique_ptr<ConsoleKeyboard> open(const std::string& path, std::string& error);
  ~ConsoleKeyboard();
  ConsoleKeyboard(const ConsoleKeyboard&) = delete;
  ConsoleKeyboard& operator=(const ConsoleKeyboard&) = delete;

  void write(uint8_t byte);
  const std::string& failure() const { return failure_; }
  std::string describe() const;
  uint32_t changes() const { return changes_; }

 private:
  ConsoleKeyboard(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  void carryOut(const KeyboardSetting& setting);

  int fd_;
  std::string path_;
  KeyboardCommands commands_;
  std::string failure_;
  std::optional<uint8_t> typematic_, lights_;  // the arguments carried out last
  uint32_t changes_ = 0;
};

}  // namespace platform
