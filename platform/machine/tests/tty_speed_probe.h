#pragma once
// A tty's output speed in bits per second as the kernel holds it (termios2),
// whether it was set by name or as BOTHER.
#include <cstdint>

namespace testsupport {

uint32_t ttyOutputSpeed(int fd);  // 0 when the tty cannot be read

}  // namespace testsupport
