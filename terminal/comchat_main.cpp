#include "platform.h"
#include "terminal/comchat.h"

int main() { return platform::run(comchat::main); }
