#include "platform.h"
#include "terminal/comwatch.h"

// A UART at each BIOS COM base, and the interrupt controller's mask register.
int main() { return platform::run(comwatch::main, {.ranges = {{0x21, 1}}, .uartsAtBiosCom = true}); }
