// Writes a port, then floods the bench's socket with wake-ups that carry no
// request, as a broken or hostile program might.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform.h"

namespace flooder {

int socketFd = -1;

void main() {
  platform::outportb(0x80, 0x56);
  char bytes[4096] = {};
  for (int i = 0; i < 1000; ++i)
    if (write(socketFd, bytes, sizeof bytes) < 0) break;
  platform::delay(1);
  platform::inportb(0x379);
}

}  // namespace flooder

int main() {
  if (const char* link = std::getenv("PCBENCH_LINK")) std::sscanf(link, "%d", &flooder::socketFd);
  return platform::run(flooder::main);
}
