#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "machine/bench_machine.h"
#include "machine/privilege_drop.h"
#include "machine/real_machine.h"

namespace platform {

namespace {

Machine* current = nullptr;

void refuse(const std::string& why) {
  const char* name = program_invocation_short_name;
  std::fprintf(stderr,
               "%s: %s; on a real PC it needs root or CAP_SYS_RAWIO, and `pcbench %s` runs it simulated\n",
               name, why.c_str(), name);
}

}  // namespace

Machine* startMachine(const PortNeeds& needs) {
  std::string error;
  if (BenchMachine* bench = BenchMachine::attach()) {
    // The bench needs no privileges: a set-user-ID program keeps none.
    if (!dropPrivileges(error)) {
      std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, error.c_str());
      return nullptr;
    }
    current = bench;
  } else {
    current = RealMachine::start(needs, error);
    if (current == nullptr) refuse(error);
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
