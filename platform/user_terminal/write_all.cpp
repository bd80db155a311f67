/*
 * Loops over POSIX write, shrinking the remaining span; the caller is not told when an error cuts
 * it short.
 */
#include "user_terminal/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

void writeAll(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t written = ::write(fd, bytes, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes += written;
    length -= static_cast<size_t>(written);
  }
}

}  // namespace platform
