#include "machine/port_access.h"

#include <errno.h>
#include <unistd.h>

#include <cstdio>

namespace platform {

namespace {
constexpr int kStopped = 1;
}  // namespace

void PortHost::stop(const std::string& why) {
  beforeStop(why);
  // On the terminal the end line has said it.
  if (isatty(STDERR_FILENO) != 1) std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, why.c_str());
  std::fflush(nullptr);
  _exit(kStopped);
}

}  // namespace platform
