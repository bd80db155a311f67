#include "cellprog/cellprog.h"
#include "platform.h"

// The printer port's data and status registers.
int main() { return platform::run(cellprog::main, {.ranges = {{0x378, 2}}}); }
