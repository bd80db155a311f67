#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "machine/bench_machine.h"
#include "machine/privilege_drop.h"
#include "machine/real_machine.h"

namespace platform {

namespace {

Machine* current = nullptr;

Machine* say(const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, why.c_str());
  return nullptr;
}

// The program may not have its ports or table here.
Machine* refuse(const std::string& why) {
  const char* name = program_invocation_short_name;
  return say(why + "; on a real PC it needs root or CAP_SYS_RAWIO, and `pcbench " + name + "` runs it simulated");
}

Machine* start(const PortNeeds& needs) {
  std::string error;
  if (BenchMachine* bench = BenchMachine::attach()) {
    // The bench needs no privileges: a set-user-ID program keeps none.
    return dropPrivileges(error) ? bench : say(error);
  }
  RealMachine* real = RealMachine::open(needs, error);
  if (real == nullptr) return refuse(error);
  if (!dropPrivileges(error) || !real->openConsole(error)) return say(error);
  return real;
}

}  // namespace

Machine* startMachine(const PortNeeds& needs) {
  current = start(needs);
  return current;
}

Machine& currentMachine() { return *current; }

void Machine::end(EndHow how, int status) {
  recordEnd(how, status);
  std::fflush(nullptr);
  _exit(status);
}

}  // namespace platform
