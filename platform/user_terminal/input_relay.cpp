#include "user_terminal/input_relay.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "user_terminal/terminal_restore.h"

namespace platform {

namespace {

constexpr char kLeave = 0x1D;  // Ctrl-]
constexpr int kLeftStatus = 130;

struct Relay {
  volatile int tty = -1;
  int pipeRead = -1;
  volatile int pipeWrite = -1;
  volatile bool leaveKey = false;
};

Relay relay;

void relayInput(int) {
  int savedErrno = errno;
  char bytes[256];
  ssize_t got;
  while (relay.tty >= 0 && (got = ::read(relay.tty, bytes, sizeof bytes)) > 0) {
    if (relay.leaveKey) {
      for (ssize_t i = 0; i < got; ++i) {
        if (bytes[i] == kLeave) {
          restoreTerminal("stopped", "the user left with Ctrl-]");
          _exit(kLeftStatus);
        }
      }
    }
    if (::write(relay.pipeWrite, bytes, static_cast<size_t>(got)) < 0) {
      // The pipe is full: the program is not reading its keys; these are dropped.
    }
  }
  errno = savedErrno;
}

}  // namespace

int startInputRelay(int tty, bool leaveKey) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
  ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
  relay.pipeRead = ends[0];
  relay.pipeWrite = ends[1];
  relay.leaveKey = leaveKey;
  relay.tty = tty;
  struct sigaction action {};
  action.sa_handler = relayInput;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGIO, &action, nullptr);
  ::fcntl(tty, F_SETOWN, ::getpid());
  ::fcntl(tty, F_SETFL, O_NONBLOCK | O_ASYNC);
  relayInput(SIGIO);  // what was typed before
  return ends[0];
}

void relayTypedAhead() {
  // The handler must not run in the middle, or bytes could pass out of order.
  sigset_t io, previous;
  sigemptyset(&io);
  sigaddset(&io, SIGIO);
  sigprocmask(SIG_BLOCK, &io, &previous);
  relayInput(SIGIO);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void stopInputRelay() {
  if (relay.tty < 0) return;
  ::fcntl(relay.tty, F_SETFL, O_NONBLOCK);
  int tty = relay.tty;
  relay.tty = -1;
  ::close(tty);
  ::close(relay.pipeWrite);
  relay.pipeWrite = -1;
}

}  // namespace platform
