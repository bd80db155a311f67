// Writes a port, starts a child that sleeps for ever holding everything it
// inherited (the bench's socket among them), writes the child's process
// number (forker-child.pid) and exits 0 without telling the bench.
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "platform.h"

namespace forker {

void main() {
  platform::outportb(0x80, 0x9a);
  pid_t child = fork();
  if (child == 0)
    for (;;) pause();
  std::ofstream("forker-child.pid") << child << "\n";
  _exit(0);
}

}  // namespace forker

int main() { return platform::run(forker::main); }
