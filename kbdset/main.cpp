#include "kbdset/kbdset.h"
#include "platform.h"

int main() { return platform::run(kbdset::main); }
