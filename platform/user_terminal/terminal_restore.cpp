#include "user_terminal/terminal_restore.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "console/end_line.h"
#include "console/screen_text.h"
#include "user_terminal/write_all.h"

namespace platform {

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kResetCapacity = 512;

struct Restore {
  std::atomic<bool> armed{false};
  int fd = -1;
  termios saved{};
  char reset[kResetCapacity];
  size_t resetLength = 0;
  std::atomic<const Screen*> screen{nullptr};
  char text[kScreenTextCapacity];
  std::atomic<const char*> name{nullptr};  // the program whose end line follows the screen
  int64_t startedUs = 0;                   // on the monotonic clock
  char endLine[kEndLineCapacity + 1];
};

Restore state;

void restoreAndResignal(int signal) {
  int savedErrno = errno;
  const char* description = sigdescr_np(signal);  // a table lookup, safe here
  restoreTerminal("signal", description != nullptr ? description : "");
  errno = savedErrno;
  // SA_RESETHAND put back the default action; the signal, blocked while the
  // handler runs, is delivered as soon as it returns (a crash recurs at the
  // faulting instruction).
  std::raise(signal);
}

void restoreAtExit() { restoreTerminal(); }

void installHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::atexit(restoreAtExit);
  for (int signal : kEndingSignals) {
    struct sigaction previous {};
    sigaction(signal, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN && signal != SIGINT) continue;  // SIGINT is the leave key
    struct sigaction action {};
    action.sa_handler = restoreAndResignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(signal, &action, nullptr);
  }
}

// The monotonic clock in microseconds; it reads the clock only, so a signal
// handler may call it.
int64_t monotonicUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void armTerminalRestore(int fd, const termios& saved, std::string_view resetBytes) {
  state.fd = fd;
  state.saved = saved;
  state.resetLength = std::min(resetBytes.size(), kResetCapacity);
  std::memcpy(state.reset, resetBytes.data(), state.resetLength);
  installHandlers();
  state.armed.store(true);
}

void leaveOnTerminal(const Screen* screen) { state.screen.store(screen); }

void sayEndOnRestore(const char* name) {
  state.startedUs = monotonicUs();
  state.name.store(name);
}

bool restoreTerminal(const char* how, const char* why) {
  if (!state.armed.exchange(false)) return false;
  writeAll(state.fd, state.reset, state.resetLength);
  tcsetattr(state.fd, TCSADRAIN, &state.saved);
  if (const Screen* screen = state.screen.load()) {
    writeAll(state.fd, state.text, screenText(*screen, state.text));
  }
  if (const char* name = state.name.load()) {
    size_t length = endLine(state.endLine, kEndLineCapacity, name, how, why, monotonicUs() - state.startedUs);
    state.endLine[length++] = '\n';
    writeAll(state.fd, state.endLine, length);
  }
  // On a serial line the kernel may hang up the terminal as the process
  // ends and drop what the UART has not sent yet: wait until it has.
  tcdrain(state.fd);
  return true;
}

}  // namespace platform
