// termios2 comes from the kernel's headers, which clash with the C library's
// termios.h: this file includes only them.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include "machine/tty_line.h"

namespace platform {

bool setCustomSpeed(int fd, uint32_t speed) {
  termios2 line{};
  if (ioctl(fd, TCGETS2, &line) != 0) return false;
  line.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  line.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  line.c_ispeed = speed;
  line.c_ospeed = speed;
  return ioctl(fd, TCSETS2, &line) == 0;
}

}  // namespace platform
