#include "lptrecv/lptrecv.h"
#include "platform.h"

// The printer port's data and status registers, the keyboard controller's status.
int main() { return platform::run(lptrecv::main, {.ranges = {{0x378, 2}, {0x64, 1}}}); }
