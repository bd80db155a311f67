// termios2 comes from the kernel's headers, which clash with the C library's
// termios.h: this file includes only them.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include "machine/drivers/tty_line.h"

namespace platform {

bool setLineAtCustomSpeed(int fd, const LineFlags& flags, uint32_t speed) {
  termios2 line{};
  if (ioctl(fd, TCGETS2, &line) != 0) return false;
  line.c_iflag = flags.input;
  line.c_oflag = flags.output;
  line.c_cflag = (flags.control & ~(CBAUD | (CBAUD << IBSHIFT))) | BOTHER | (BOTHER << IBSHIFT);
  line.c_lflag = flags.local;
  line.c_cc[VMIN] = flags.minimum;
  line.c_cc[VTIME] = flags.time;
  line.c_ispeed = speed;
  line.c_ospeed = speed;
  return ioctl(fd, TCSETS2, &line) == 0;
}

}  // namespace platform
