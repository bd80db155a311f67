/*
 * The handler stores the first signal in a process-wide flag, which received() returns and
 * endByIt() raises again, even after the destructor restored the handlers.
 */
#include "core/stop_signals.h"

#include <signal.h>
#include <string.h>

namespace bench {

namespace {

constexpr int kCaught[] = {SIGINT, SIGTERM, SIGHUP};
// Never reset, so a later StopSignals still reports an earlier signal.
volatile sig_atomic_t caught = 0;
struct sigaction before[NSIG];

void note(int signal) {
  if (caught == 0) caught = signal;
  sigaction(signal, &before[signal], nullptr);  // a second one acts as before
}

}  // namespace

StopSignals::StopSignals() {
  struct sigaction action {};
  action.sa_handler = note;
  sigemptyset(&action.sa_mask);
  for (int s : kCaught) sigaction(s, &action, &before[s]);
}

StopSignals::~StopSignals() {
  for (int s : kCaught) sigaction(s, &before[s], nullptr);
}

int StopSignals::received() { return caught; }

std::string StopSignals::name(int signal) {
  const char* abbreviation = sigabbrev_np(signal);
  return abbreviation ? std::string("SIG") + abbreviation : "signal " + std::to_string(signal);
}

void StopSignals::endByIt() {
  int s = caught;
  if (s == 0) return;
  // Otherwise raise() could run a handler or be ignored, and the process would live on.
  signal(s, SIG_DFL);
  raise(s);
}

}  // namespace bench
