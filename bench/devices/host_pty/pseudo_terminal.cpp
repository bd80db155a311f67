/*
 * Opens a pseudo-terminal pair, makes it raw and moves bytes through the master without waiting.
 * The constructor opens the master and leaves the rest to setUp, which throws at the first step
 * that fails. After that, read and write report no errors: they stop when the system gives or
 * takes nothing more, and write first asks hostPresent whether anyone is there.
 */
#include "devices/host_pty/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace bench {

namespace {

// Reads errno, so it must be called right after the step that failed.
std::runtime_error failure(const char* what) {
  return std::runtime_error(std::string("cannot make a pseudo-terminal: ") + what + ": " + std::strerror(errno));
}

}  // namespace

PseudoTerminal::PseudoTerminal() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (master_ < 0) throw failure("posix_openpt");
  try {
    setUp();
  } catch (...) {
    // The destructor does not run when the constructor throws, so the master is closed here.
    close(master_);
    throw;
  }
}

void PseudoTerminal::setUp() {
  auto check = [](bool done, const char* step) {
    if (!done) throw failure(step);
  };
  check(fcntl(master_, F_SETFD, FD_CLOEXEC) == 0, "close-on-exec");
  check(grantpt(master_) == 0, "grantpt");
  check(unlockpt(master_) == 0, "unlockpt");
  termios raw{};
  check(tcgetattr(master_, &raw) == 0, "tcgetattr");
  cfmakeraw(&raw);
  check(tcsetattr(master_, TCSANOW, &raw) == 0, "tcsetattr");
  char name[64];
  check(ptsname_r(master_, name, sizeof name) == 0, "ptsname");
  // Opened and closed once, so that from now on no host reads as a hang-up.
  int slave = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  check(slave >= 0, "open the slave");
  close(slave);
  slavePath_ = name;
}

PseudoTerminal::~PseudoTerminal() { close(master_); }

bool PseudoTerminal::hostPresent() const {
  pollfd p{master_, POLLOUT, 0};
  // The timeout of 0 makes poll answer at once. POLLHUP and POLLERR are reported without being
  // asked for.
  return poll(&p, 1, 0) >= 0 && !(p.revents & (POLLHUP | POLLERR));
}

void PseudoTerminal::read(std::vector<uint8_t>& out, size_t most) {
  uint8_t buffer[4096];
  while (most > 0) {
    // With most at 5000, a full first pass of 4096 leaves 904 for the second.
    ssize_t got = ::read(master_, buffer, std::min(most, sizeof buffer));
    if (got <= 0) return;  // nothing now, or no host (EIO)
    out.insert(out.end(), buffer, buffer + got);
    most -= static_cast<size_t>(got);
  }
}

void PseudoTerminal::write(const std::vector<uint8_t>& bytes) {
  if (bytes.empty() || !hostPresent()) return;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (put <= 0) return;  // a host that does not read loses what its buffer cannot hold
    done += static_cast<size_t>(put);
  }
}

}  // namespace bench
