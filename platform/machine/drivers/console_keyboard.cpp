/*
 * Applies settings from a byte stream sent to a keyboard to a Linux virtual console through its
 * ioctls. Opening probes that both the lights and the typematic rate can be reached, so a wrong
 * device or a missing right shows before any byte is written. Each written byte goes to the
 * command decoder, and a setting it yields is carried out at once. The last values accepted are
 * kept for the status text.
 */
#include "machine/drivers/console_keyboard.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "keyboard/typematic.h"
#include "machine/drivers/device_open.h"

namespace platform {

namespace {
constexpr uint8_t kLights = LED_SCR | LED_NUM | LED_CAP;
}  // namespace

std::unique_ptr<ConsoleKeyboard> ConsoleKeyboard::open(const std::string& path, std::string& error) {
  int fd = openDevice(path, O_WRONLY, error);
  if (fd < 0) return nullptr;
  char lights = 0;
  // Zeros make KDKBDREP leave delay and period as they are, so this tests the right to set them
  // without changing the keyboard.
  kbd_repeat unchanged{0, 0};
  if (ioctl(fd, KDGETLED, &lights) != 0) {
    error = deviceError(path, "not a virtual console (/dev/tty1 to /dev/tty63 are)");
  } else if (ioctl(fd, KDKBDREP, &unchanged) != 0) {
    error = deviceError(
        path, errno == EPERM ? "setting the keyboard's typematic rate needs CAP_SYS_TTY_CONFIG "
                               "(start pcrun with sudo; it keeps only that right)"
                             : std::string("the keyboard's typematic rate cannot be set: ") + std::strerror(errno));
  } else {
    return std::unique_ptr<ConsoleKeyboard>(new ConsoleKeyboard(fd, path));
  }
  close(fd);
  return nullptr;
}

ConsoleKeyboard::~ConsoleKeyboard() { close(fd_); }

std::string ConsoleKeyboard::describe() const {
  std::string text = path_;
  if (typematic_) {
    int tenths = typematicRateTenths(*typematic_);
    // The rate is in tenths: 109 prints as "10.9 cps".
    text += " delay " + std::to_string(typematicDelayMs(*typematic_)) + " ms rate " + std::to_string(tenths / 10) +
            "." + std::to_string(tenths % 10) + " cps";
  }
  if (lights_) {
    text += " lights";
    if ((*lights_ & kLights) == 0) text += " off";
    if (*lights_ & LED_SCR) text += " Scroll";
    if (*lights_ & LED_NUM) text += " Num";
    if (*lights_ & LED_CAP) text += " Caps";
  }
  return text;
}

void ConsoleKeyboard::write(uint8_t byte) {
  if (std::optional<KeyboardSetting> setting = commands_.take(byte)) carryOut(*setting);
}

void ConsoleKeyboard::carryOut(const KeyboardSetting& setting) {
  // The first failure is final: its text is kept and later settings are dropped, though the
  // failing one still counts in changes_.
  if (!failure_.empty()) return;
  uint8_t value = setting.argument;
  // clang-format off
  if (setting.kind == KeyboardSetting::Kind::Indicators) {
    // With higher bits set, KDSETLED would return the lights to showing the keyboard's own lock
    // state, hence the mask.
    if (ioctl(fd_, KDSETLED, static_cast<unsigned long>(value & kLights)) != 0)
      failure_ = deviceError(path_, std::string("KDSETLED refused: ") + std::strerror(errno));
    else
      lights_ = value;
  } else {
    kbd_repeat repeat{typematicDelayMs(value), typematicPeriodMs(value)};
    if (ioctl(fd_, KDKBDREP, &repeat) != 0)
      failure_ = deviceError(path_, std::string("KDKBDREP refused: ") + std::strerror(errno));
    else
      typematic_ = value;
  }
  // clang-format on
  ++changes_;
}

}  // namespace platform
