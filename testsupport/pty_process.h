#pragma once
// An executable started on a pseudo-terminal of its own, as a user would
// start it in a terminal.
//
//   PtyProcess(argv, options)  starts it (argv[0] found on PATH)
//   pid()                      the process
//   type(bytes)                what the user types
//   drain(timeoutMs)           reads what the terminal and standard error
//                              have now, waiting up to timeoutMs for the
//                              first bytes
//   waitFor(text)              reads the terminal until it shows `text`
//                              (false after a few seconds without it)
//   finish()                   reads the terminal until the process ends
//                              (killed after ten seconds)
//   settingsAsFound()          the terminal's settings are the ones it had
//                              before the process started; also after it
//                              has ended
//   status                     exit status, or 128 + signal
//   signal                     the signal that ended it, 0 when it exited
//   shown                      everything it wrote to the terminal
//   errors                     what it wrote to standard error, when that
//                              is kept apart from the terminal
#include <sys/types.h>
#include <termios.h>

#include <string>
#include <vector>

namespace testsupport {

struct PtyOptions {
  // NAME=VALUE is set in the process's environment, NAME alone is removed.
  std::vector<std::string> environment;
  unsigned short height = 25, width = 80;  // rows and columns
  bool errorsApart = true;                 // standard error to `errors`, not the terminal
};

class PtyProcess {
 public:
  explicit PtyProcess(const std::vector<std::string>& argv, const PtyOptions& options = {});
  ~PtyProcess();
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  pid_t pid() const { return pid_; }
  void type(const std::string& bytes);
  void drain(int timeoutMs);
  bool waitFor(const std::string& text);
  void finish();
  bool settingsAsFound() const;

  int status = -1;
  int signal = 0;
  std::string shown;
  std::string errors;

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  int slave_ = -1;  // kept open, so the terminal's settings outlive the process
  int errorPipe_ = -1;
  termios initial_{};
};

}  // namespace testsupport
