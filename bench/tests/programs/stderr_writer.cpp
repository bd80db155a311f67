// Writes a line to standard error and one on its screen, then returns after
// a key.
#include <cstdio>

#include "platform.h"

namespace stderr_writer {

void main() {
  std::fputs("a note on standard error\n", stderr);
  platform::printf("waiting for a key");
  platform::getch();
}

}  // namespace stderr_writer

int main() { return platform::run(stderr_writer::main); }
