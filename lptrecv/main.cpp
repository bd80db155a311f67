#include "lptrecv/lptrecv.h"
#include "platform.h"

int main() { return platform::run(lptrecv::main); }
