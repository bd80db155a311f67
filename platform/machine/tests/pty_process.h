#pragma once
// An executable started on a pseudo-terminal of its own, as a user would
// start it in a terminal, with its standard error kept apart.
//
//   PtyProcess(argv, environment)  starts it; environment entries NAME=VALUE
//                                  are added to this process's
//   pid()                          the process
//   type(bytes)                    what the user types
//   waitFor(text)                  reads the terminal until it shows `text`
//                                  (false after a few seconds without it)
//   finish()                       reads the terminal until the process ends
//   status                         exit status, or 128 + signal
//   shown                          everything it wrote to the terminal
//   errors                         everything it wrote to standard error
//   settingsKept                   the terminal's settings at the end are
//                                  the ones it started with
#include <sys/types.h>
#include <termios.h>

#include <string>
#include <vector>

namespace testsupport {

class PtyProcess {
 public:
  PtyProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {});
  ~PtyProcess();
  pid_t pid() const { return pid_; }
  void type(const std::string& bytes);
  bool waitFor(const std::string& text);
  void finish();

  int status = -1;
  std::string shown;
  std::string errors;
  bool settingsKept = false;

 private:
  void drain(int timeoutMs);

  pid_t pid_ = -1;
  int master_ = -1;
  int errorPipe_ = -1;
  termios initial_{};
};

}  // namespace testsupport
