#pragma once
// What the programs leave behind when the run ends: processes they started
// that outlive them, in their process group or detached from it (setsid, a
// double fork).
//
// Principles of operation:
// - While it lives, the bench is the subreaper of everything it starts: a
//   process whose parent ends becomes the bench's child, not init's.
// - At its end every child the bench still has is killed and reaped, again
//   and again while killing one hands the bench new orphans. A child not
//   yet reaped keeps its process id, so none of them can be another's.
//
//   LeftoverProcesses()   makes the bench the subreaper
//   ~LeftoverProcesses()  ends and reaps every child left
#include <sys/types.h>

#include <vector>

namespace bench {

class LeftoverProcesses {
 public:
  LeftoverProcesses();
  ~LeftoverProcesses();
  LeftoverProcesses(const LeftoverProcesses&) = delete;
  LeftoverProcesses& operator=(const LeftoverProcesses&) = delete;

  // The bench's children now.
  static std::vector<pid_t> children();
};

}  // namespace bench
