#pragma once
// One program started on the bench: its process, the bench's end of its
// channel (shared region and socket), and what it writes to standard error.
//
// Principles of operation:
// - The program runs in a process group of its own (a terminal's Ctrl-C or a
//   signal to the bench's group does not reach it) and dies with the bench:
//   its parent-death signal is SIGKILL, and kill() ends the whole group, so a
//   child it forked goes too.
// - The program has ended when its process has ended, whatever became of its
//   socket (it may close it, or leave a child holding it): processFd() turns
//   readable then.
// - Its standard error goes into a pipe that the bench empties as the run
//   goes, so the program never blocks on it and nothing of it reaches the
//   user's terminal while the bench draws there.
#include <sys/types.h>

#include <optional>
#include <string>

#include "link/channel_reader.h"

namespace bench {

class Child {
 public:
  // Starts `path` with the channel set up; throws std::runtime_error with one
  // line when it cannot.
  Child(const std::string& path, uint32_t flags, const uint16_t biosCom[4]);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  benchlink::ChannelReader& channel() { return *channel_; }
  int socket() const { return socket_; }
  int processFd() const { return pidfd_; }  // readable once the process has ended
  int errorFd() const { return errors_; }   // readable when it wrote to standard error; -1 once none can

  // Consumes the wake bytes that have come, without waiting: how many, or
  // -1 when the program has closed its end.
  int takeWakes();

  // Whether the process has ended; if so, what is left of its group is
  // killed and the process reaped. Never waits.
  bool ended();
  // Ends the process group (if the process still runs) and returns the
  // process's wait status.
  int kill();

  // Reads what the program wrote to standard error since the last call.
  void takeErrors();
  // Everything it wrote there, up to kKeptErrorBytes, then a line saying how
  // much more there was.
  std::string errors() const;

  static constexpr size_t kKeptErrorBytes = 64 * 1024;

 private:
  void reap();

  int socket_ = -1;
  std::optional<benchlink::ChannelReader> channel_;
  int pidfd_ = -1;
  int errors_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  int waitStatus_ = 0;
  std::string errorText_;
  size_t errorsDropped_ = 0;
};

}  // namespace bench
