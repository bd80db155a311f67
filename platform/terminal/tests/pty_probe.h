#pragma once
// console_probe on a pseudo-terminal of its own, as a terminal emulator would
// run it: the test reads everything it draws and types into it.
#include <sys/types.h>
#include <termios.h>

#include <string>
#include <vector>

namespace platform {

class PtyProbe {
 public:
  // Starts console_probe with `args` on a new 100 by 30 terminal whose
  // settings are saved first; TERM names `termType`, the locale is unset.
  explicit PtyProbe(const std::vector<std::string>& args, const char* termType = "xterm-256color");
  ~PtyProbe();

  // Reads what the probe writes until `text` has appeared; false after 5 s.
  bool readUntil(const std::string& text);
  void type(const std::string& bytes);
  pid_t pid() const { return pid_; }
  // Waits for the probe to end and reads what it wrote until then.
  int wait();

  const std::string& output() const { return output_; }
  const termios& before() const { return before_; }
  termios now() const;

 private:
  bool readSome(int timeoutMs);

  int master_ = -1;
  int slave_ = -1;  // kept open, so the terminal's settings outlive the probe
  pid_t pid_ = -1;
  termios before_{};
  std::string output_;
};

bool sameSettings(const termios& a, const termios& b);

}  // namespace platform
