#include "platform.h"
#include "terminal/comwatch.h"

int main() { return platform::run(comwatch::main); }
