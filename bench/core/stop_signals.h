#pragma once
// SIGINT, SIGTERM and SIGHUP asking the bench to stop: while a StopSignals
// lives, the first of them is only noted, so that the run can stop its
// programs and write every record; a second one has the effect it had before.
// The signal stays noted after the StopSignals is gone, for endByIt().
//
// Calls:
//   StopSignals()   catches the three signals (restored when destroyed)
//   received()      the signal that came, 0 while none has
//   name(signal)    "SIGTERM" and the like
//   endByIt()       ends the process by the signal that came, as it would
//                   have without the bench catching it; returns when none came
#include <string>

namespace bench {

class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  static int received();
  static std::string name(int signal);
  static void endByIt();
};

}  // namespace bench
