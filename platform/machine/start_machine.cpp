#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "machine/bench_machine.h"

namespace platform {

namespace {
Machine* current = nullptr;
}

Machine* startMachine() {
  current = BenchMachine::attach();
  if (current == nullptr) {
    std::fprintf(stderr,
                 "This program drives PC hardware ports and runs only on the simulated PC for "
                 "now: start it with pcbench.\n");
  }
  return current;
}

Machine& currentMachine() { return *current; }

void Machine::end(EndHow how, int status) {
  recordEnd(how, status);
  std::fflush(nullptr);
  _exit(status);
}

}  // namespace platform
