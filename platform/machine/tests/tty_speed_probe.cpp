// The kernel's termios2 clashes with the C library's termios.h: only it here.
#include "tty_speed_probe.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace testsupport {

uint32_t ttyOutputSpeed(int fd) {
  termios2 line{};
  return ioctl(fd, TCGETS2, &line) == 0 ? line.c_ospeed : 0;
}

}  // namespace testsupport
