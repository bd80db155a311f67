// Prints the code of every key it gets, in decimal; returns after 'q'.
#include "platform.h"

namespace key_echo {

void main() {
  for (;;) {
    int code = platform::getch();
    platform::printf("%d ", code);
    if (code == 'q') return;
  }
}

}  // namespace key_echo

int main() { return platform::run(key_echo::main); }
