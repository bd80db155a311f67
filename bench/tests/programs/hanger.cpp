// Writes a port and its process number (hanger.pid, in its folder), then
// spins without ever calling the platform again.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>

#include "platform.h"

namespace hanger {

void main() {
  platform::outportb(0x80, 0x34);
  std::ofstream("hanger.pid.part") << getpid() << "\n";
  std::rename("hanger.pid.part", "hanger.pid");
  std::atomic<bool> never{false};
  while (!never.load()) {
  }
}

}  // namespace hanger

int main() { return platform::run(hanger::main); }
