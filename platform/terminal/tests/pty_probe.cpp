/*
 * Runs console_probe on a new pseudo-terminal, with the test holding the master side as an
 * emulator would. Output is collected only while readUntil or wait is running, and both append to
 * the same string, so a search also sees earlier text.
 */
#include "pty_probe.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace platform {

PtyProbe::PtyProbe(const std::vector<std::string>& args, const char* termType) {
  winsize size{};
  size.ws_row = 30;
  size.ws_col = 100;
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
  // Taken before the fork, while the probe cannot yet have changed anything.
  tcgetattr(slave_, &before_);
  pid_ = fork();
  if (pid_ == 0) {
    // Only a session leader without a terminal can take one as its controlling terminal, and
    // without that typed keys could not raise signals.
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    for (int fd = 0; fd < 3; ++fd) dup2(slave_, fd);
    close(master_);
    close(slave_);
    setenv("TERM", termType, 1);
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG", "ESCDELAY"}) unsetenv(name);
    std::vector<char*> argv{const_cast<char*>(CONSOLE_PROBE)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(CONSOLE_PROBE, argv.data());
    // Reached only if execv fails; _exit keeps the child from running the test program's own exit
    // handlers.
    _exit(127);
  }
}

PtyProbe::~PtyProbe() {
  if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

bool PtyProbe::readSome(int timeoutMs) {
  pollfd input{master_, POLLIN, 0};
  if (poll(&input, 1, timeoutMs) <= 0) return false;
  char buffer[4096];
  ssize_t got = read(master_, buffer, sizeof buffer);
  if (got <= 0) return false;
  output_.append(buffer, static_cast<size_t>(got));
  return true;
}

bool PtyProbe::readUntil(const std::string& text) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (output_.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    readSome(50);
  }
  return true;
}

void PtyProbe::type(const std::string& bytes) {
  if (write(master_, bytes.data(), bytes.size()) < 0) std::abort();
}

// Keeps reading while it waits, since a probe blocked on a full terminal buffer would never end.
// Returns the raw waitpid status, or -1 after 5 seconds; the pid then stays set for the destructor
// to kill.
int PtyProbe::wait() {
  int status = -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) return -1;
    readSome(20);
  }
  pid_ = -1;
  // The slave side is still open here, so no end of file comes; 100 ms of silence ends the
  // reading.
  while (readSome(100)) {
  }
  return status;
}

termios PtyProbe::now() const {
  termios settings{};
  tcgetattr(slave_, &settings);
  return settings;
}

bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

}  // namespace platform
