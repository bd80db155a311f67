#pragma once
// One program started on the bench: its process, its shared region and the
// socket on which it asks for answers.
#include <sys/types.h>

#include <string>
#include <vector>

#include "link/channel.h"

namespace bench {

class Child {
 public:
  // Starts `path` with the channel set up; throws std::runtime_error with one
  // line when it cannot.
  Child(const std::string& path, uint32_t flags, const uint16_t biosCom[4]);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  benchlink::Region& region() { return *region_; }
  int socket() const { return socket_; }
  pid_t pid() const { return pid_; }

  // Takes the records appended since the last call.
  void takeRecords(std::vector<benchlink::Record>& out);
  // Consumes the wake bytes that have come, without waiting: how many, or
  // -1 when the program has closed its end.
  int takeWakes();
  // The program's request number `request` (counted from 1) is answered:
  // wakes it if it sleeps.
  void answer(uint64_t request);
  // Whether the program has asked something since this was last called.
  bool askedSinceLastLook();

  // Ends the process (if it still runs) and returns its wait status.
  int kill();
  // Waits for the process to end and returns its wait status.
  int reap();

 private:
  benchlink::Region* region_ = nullptr;
  int socket_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  uint64_t lastAsked_ = 0;
  int waitStatus_ = 0;
};

}  // namespace bench
