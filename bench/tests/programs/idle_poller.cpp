// Polls the printer status port for ever, as a program waiting on hardware does.
#include "platform.h"

namespace idle_poller {

void main() {
  for (;;) platform::inportb(0x379);
}

}  // namespace idle_poller

int main() { return platform::run(idle_poller::main); }
