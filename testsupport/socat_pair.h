#pragma once
// Two pseudo-terminals joined by socat, a null-modem cable between two
// programs that open them as serial ports. Taking the pair away (stop())
// closes both far ends, as pulling the cable out of two USB adapters would;
// starting it again makes two new pseudo-terminals at the same paths, as
// plugging them back in would.
//
//   SocatPair()   starts socat; end(0) and end(1) are the two device paths
//   stop()        ends socat (SIGTERM) and waits for it: the links go
//   start()       starts socat again, once stopped, and waits for its links
#include <sys/types.h>

#include <string>

namespace testsupport {

bool socatAvailable();

class SocatPair {
 public:
  SocatPair();
  ~SocatPair();
  SocatPair(const SocatPair&) = delete;
  SocatPair& operator=(const SocatPair&) = delete;

  std::string end(int which) const { return folder_ + (which == 0 ? "/a" : "/b"); }
  void stop();
  void start();

 private:
  std::string folder_;
  pid_t pid_ = -1;
};

}  // namespace testsupport
