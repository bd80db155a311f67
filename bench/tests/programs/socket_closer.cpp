// Writes a port, closes every descriptor it inherited (the bench's socket
// among them) and sleeps for ever.
#include <unistd.h>

#include "platform.h"

namespace socket_closer {

void main() {
  platform::outportb(0x80, 0x78);
  for (int fd = 3; fd < 1024; ++fd) close(fd);
  for (;;) sleep(1000);
}

}  // namespace socket_closer

int main() { return platform::run(socket_closer::main); }
