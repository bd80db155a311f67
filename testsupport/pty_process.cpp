/*
 * Runs a program on a pseudo-terminal and keeps both ends of it open in the parent. The waiting
 * methods repeat a short drain, which moves the available bytes into the public strings and so
 * keeps the child from stalling on a full terminal. Status and signal are set by finish(); an
 * object destroyed without it kills its child.
 */
#include "pty_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace testsupport {

PtyProcess::PtyProcess(const std::vector<std::string>& argv, const PtyOptions& options) {
  int errors[2] = {-1, -1};
  // Close-on-exec drops both pipe ends when the program starts; the copy dup2 makes as standard
  // error does not inherit the flag.
  if (options.errorsApart && pipe2(errors, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  winsize size{options.height, options.width, 0, 0};
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
  // Taken before the fork, so nothing the child changes can be in it.
  tcgetattr(slave_, &initial_);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    close(master_);
    login_tty(dup(slave_));
    close(slave_);
    // Has to follow login_tty, which points all three standard streams at the terminal.
    if (options.errorsApart) dup2(errors[1], STDERR_FILENO);
    for (const std::string& entry : options.environment) {
      // Splits at the first equals sign, so "A=b=c" sets A to "b=c".
      size_t equals = entry.find('=');
      if (equals == std::string::npos) unsetenv(entry.c_str());
      else setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
    std::vector<char*> raw;
    for (const std::string& a : argv) raw.push_back(const_cast<char*>(a.c_str()));
    raw.push_back(nullptr);
    execvp(raw[0], raw.data());
    _exit(127);
  }
  if (options.errorsApart) {
    // With the parent's write end open, the pipe would never report its end.
    close(errors[1]);
    errorPipe_ = errors[0];
  }
}

PtyProcess::~PtyProcess() {
  if (status < 0 && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (int fd : {master_, slave_, errorPipe_})
    if (fd >= 0) close(fd);
}

void PtyProcess::type(const std::string& bytes) {
  if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    throw std::runtime_error("cannot type into the terminal");
}

// Reads what is there on the terminal and the error pipe, waiting up to
// timeoutMs for the first bytes.
void PtyProcess::drain(int timeoutMs) {
  pollfd fds[2] = {{master_, POLLIN, 0}, {errorPipe_, POLLIN, 0}};
  while (poll(fds, 2, timeoutMs) > 0) {
    char buffer[4096];
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents == 0) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      // poll skips negative descriptors, so a closed source, or an error pipe that was never made,
      // is left out from then on.
      if (n > 0) (i == 0 ? shown : errors).append(buffer, n);
      else fds[i].fd = -1;  // closed: the process has gone, or hung up
    }
    if (fds[0].fd < 0 && fds[1].fd < 0) break;
    // Only the first poll waits; later ones take what is already there.
    timeoutMs = 0;
  }
}

bool PtyProcess::waitFor(const std::string& text) {
  // About five seconds if the terminal is quiet, less if output keeps cutting the waits short.
  // Text shown before the call counts too.
  for (int tries = 0; tries < 500 && shown.find(text) == std::string::npos; ++tries) drain(10);
  return shown.find(text) != std::string::npos;
}

void PtyProcess::finish() {
  int waitStatus = 0;
  for (int tries = 0; tries < 1000 && waitpid(pid_, &waitStatus, WNOHANG) == 0; ++tries) drain(10);
  // Gives 0 only if the process is still running; if the loop has already reaped it, this fails
  // and leaves waitStatus as it was.
  if (waitpid(pid_, &waitStatus, WNOHANG) == 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &waitStatus, 0);
  }
  drain(0);
  signal = WIFSIGNALED(waitStatus) ? WTERMSIG(waitStatus) : 0;
  status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + signal;
}

bool PtyProcess::settingsAsFound() const {
  termios now{};
  return tcgetattr(slave_, &now) == 0 && now.c_iflag == initial_.c_iflag && now.c_oflag == initial_.c_oflag &&
         now.c_lflag == initial_.c_lflag && now.c_cflag == initial_.c_cflag &&
         std::memcmp(now.c_cc, initial_.c_cc, sizeof now.c_cc) == 0 && cfgetispeed(&now) == cfgetispeed(&initial_) &&
         cfgetospeed(&now) == cfgetospeed(&initial_);
}

}  // namespace testsupport
