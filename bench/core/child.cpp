#include "core/child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace bench {

namespace {

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

}  // namespace

Child::Child(const std::string& path, uint32_t flags, const uint16_t biosCom[4]) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) fail("cannot create the socket pair");
  socket_ = pair[0];
  int memory = memfd_create("pcbench-link", MFD_CLOEXEC);
  if (memory < 0) fail("cannot create the shared region");
  channel_.emplace(memory, socket_, flags, biosCom);
  int errorPipe[2];
  if (pipe2(errorPipe, O_CLOEXEC) != 0) fail("cannot create a pipe for the program's standard error");
  errors_ = errorPipe[0];

  pid_t bench = getpid();
  pid_ = fork();
  if (pid_ < 0) fail("cannot start a process");
  if (pid_ == 0) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != bench) _exit(127);  // the bench died before the signal was set
    // The program's end of the channel must survive exec; nothing else of ours may.
    int programSocket = dup(pair[1]);
    int programMemory = dup(memory);
    std::string link = std::to_string(programSocket) + ":" + std::to_string(programMemory);
    setenv(benchlink::kEnvironmentName, link.c_str(), 1);
    int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, STDIN_FILENO);
    dup2(devnull, STDOUT_FILENO);
    dup2(errorPipe[1], STDERR_FILENO);
    execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  setpgid(pid_, pid_);  // as the child does, so that the group exists before the bench may signal it
  close(pair[1]);
  close(memory);
  close(errorPipe[1]);
  fcntl(errors_, F_SETFL, O_NONBLOCK);
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  if (pidfd_ < 0) {
    int error = errno;
    kill();
    errno = error;
    fail("cannot watch the program's process");
  }
}

Child::~Child() {
  kill();
  for (int fd : {socket_, pidfd_, errors_})
    if (fd >= 0) close(fd);
}

int Child::takeWakes() {
  char bytes[256];
  int wakes = 0;
  for (;;) {
    ssize_t n = recv(socket_, bytes, sizeof bytes, MSG_DONTWAIT);
    if (n > 0) {
      wakes += static_cast<int>(n);
      continue;
    }
    if (n == 0) return -1;
    if (errno == EINTR) continue;
    return wakes;  // EAGAIN: nothing more now
  }
}

bool Child::ended() {
  if (reaped_ || pid_ <= 0) return true;
  siginfo_t info{};
  if (waitid(P_PID, pid_, &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    if (errno == EINTR) return false;
    reaped_ = true;  // not ours to wait for any more
    return true;
  }
  if (info.si_pid == 0) return false;
  // Not reaped yet, so its number still names its group: end what it left.
  ::kill(-pid_, SIGKILL);
  reap();
  return true;
}

int Child::kill() {
  if (!reaped_ && pid_ > 0) {
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);  // in case it left its group
    reap();
  }
  return waitStatus_;
}

void Child::reap() {
  while (waitpid(pid_, &waitStatus_, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
  takeErrors();
}

void Child::takeErrors() {
  if (errors_ < 0) return;
  char bytes[4096];
  for (;;) {
    ssize_t n = read(errors_, bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) {  // no writer left
      close(errors_);
      errors_ = -1;
    }
    if (n <= 0) return;
    size_t kept = std::min(static_cast<size_t>(n), kKeptErrorBytes - errorText_.size());
    errorText_.append(bytes, kept);
    errorsDropped_ += static_cast<size_t>(n) - kept;
  }
}

std::string Child::errors() const {
  if (errorsDropped_ == 0) return errorText_;
  return errorText_ + "\n[" + std::to_string(errorsDropped_) + " more bytes not kept]\n";
}

}  // namespace bench
