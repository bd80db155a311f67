#include "kbdset/kbdset.h"
#include "platform.h"

// The keyboard controller's data port.
int main() { return platform::run(kbdset::main, {.ranges = {{0x60, 1}}}); }
