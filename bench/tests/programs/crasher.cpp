// Writes a port and some text, then dies of a segmentation fault.
#include <csignal>

#include "platform.h"

namespace crasher {

void main() {
  platform::outportb(0x80, 0x12);
  platform::printf("about to crash");
  platform::delay(5);
  std::signal(SIGSEGV, SIG_DFL);  // no sanitizer report: die of the signal itself
  std::raise(SIGSEGV);
}

}  // namespace crasher

int main() { return platform::run(crasher::main); }
