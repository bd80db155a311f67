/*
 * Forks a program onto a new pseudo-terminal, with standard error sent through a pipe. waitFor()
 * and finish() both call drain(), which appends what arrives to shown and errors. finish() reaps
 * the process and sets status and settingsKept, so those two mean nothing before it.
 */
#include "pty_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <utmp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace testsupport {

PtyProcess::PtyProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
  int errors[2];
  // Close-on-exec removes both pipe ends from the started program; the copy dup2 makes on standard
  // error lacks the flag and stays.
  if (pipe2(errors, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  winsize size{25, 80, 0, 0};
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
  // Taken before the fork, so the program cannot have changed the settings yet.
  tcgetattr(slave, &initial_);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    close(master_);
    login_tty(slave);
    // Has to follow login_tty, which points standard error at the terminal.
    dup2(errors[1], STDERR_FILENO);
    for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> raw;
    for (const std::string& a : argv) raw.push_back(const_cast<char*>(a.c_str()));
    raw.push_back(nullptr);
    execvp(raw[0], raw.data());
    _exit(127);
  }
  // With the parent's copies closed, reads can see the end once the program's side is gone.
  close(slave);
  close(errors[1]);
  errorPipe_ = errors[0];
}

PtyProcess::~PtyProcess() {
  // A status still below 0 means finish() did not complete, so the process is killed and reaped
  // here.
  if (status < 0 && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  if (errorPipe_ >= 0) close(errorPipe_);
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
      if (n > 0) (i == 0 ? shown : errors).append(buffer, n);
      else fds[i].fd = -1;  // closed: the process has gone, or hung up
    }
    if (fds[0].fd < 0 && fds[1].fd < 0) break;
    // Only the first poll waits; later rounds take what is already there.
    timeoutMs = 0;
  }
}

bool PtyProcess::waitFor(const std::string& text) {
  for (int tries = 0; tries < 500 && shown.find(text) == std::string::npos; ++tries) drain(10);
  return shown.find(text) != std::string::npos;
}

void PtyProcess::finish() {
  int waitStatus = 0;
  // Reading while waiting keeps the program from blocking on a full terminal or pipe. 1000 rounds
  // of up to 10 ms give it about ten seconds.
  for (int tries = 0; tries < 1000 && waitpid(pid_, &waitStatus, WNOHANG) == 0; ++tries) drain(10);
  // If the loop has reaped the process, this returns -1 rather than 0, and waitStatus keeps its
  // value.
  if (waitpid(pid_, &waitStatus, WNOHANG) == 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &waitStatus, 0);
  }
  drain(0);
  termios final{};
  settingsKept = tcgetattr(master_, &final) == 0 && final.c_iflag == initial_.c_iflag &&
                 final.c_oflag == initial_.c_oflag && final.c_lflag == initial_.c_lflag &&
                 final.c_cflag == initial_.c_cflag && std::memcmp(final.c_cc, initial_.c_cc, sizeof final.c_cc) == 0;
  // An end by SIGTERM, signal 15, gives 143.
  status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

}  // namespace testsupport
