#include "platform.h"
#include "terminal/comchat.h"

// A UART at each BIOS COM base, and the interrupt controller's mask register.
int main() { return platform::run(comchat::main, {.ranges = {{0x21, 1}}, .uartsAtBiosCom = true}); }
