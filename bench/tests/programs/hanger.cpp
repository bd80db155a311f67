// Writes a port, then spins without ever calling the platform again.
#include <atomic>

#include "platform.h"

namespace hanger {

void main() {
  platform::outportb(0x80, 0x34);
  std::atomic<bool> never{false};
  while (!never.load()) {
  }
}

}  // namespace hanger

int main() { return platform::run(hanger::main); }
