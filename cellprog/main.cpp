#include "cellprog/cellprog.h"
#include "platform.h"

int main() { return platform::run(cellprog::main); }
