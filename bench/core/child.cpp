#include "core/child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

namespace bench {

namespace {

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

Child::Child(const std::string& path, uint32_t flags, const uint16_t biosCom[4]) {
  int memory = memfd_create("pcbench-link", MFD_CLOEXEC);
  if (memory < 0) fail("cannot create the shared region");
  if (ftruncate(memory, sizeof(benchlink::Region)) != 0) fail("cannot size the shared region");
  void* mapped = mmap(nullptr, sizeof(benchlink::Region), PROT_READ | PROT_WRITE, MAP_SHARED, memory, 0);
  if (mapped == MAP_FAILED) fail("cannot map the shared region");
  region_ = new (mapped) benchlink::Region();
  region_->magic = benchlink::kMagic;
  region_->flags = flags;
  for (int i = 0; i < 4; ++i) region_->biosCom[i] = biosCom[i];
  region_->screen.reset();

  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) fail("cannot create the socket pair");
  socket_ = pair[0];

  pid_ = fork();
  if (pid_ < 0) fail("cannot start a process");
  if (pid_ == 0) {
    // The program's end of the channel must survive exec; nothing else of ours may.
    int programSocket = dup(pair[1]);
    int programMemory = dup(memory);
    std::string link = std::to_string(programSocket) + ":" + std::to_string(programMemory);
    setenv(benchlink::kEnvironmentName, link.c_str(), 1);
    int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, STDIN_FILENO);
    dup2(devnull, STDOUT_FILENO);
    execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pair[1]);
  close(memory);
}

Child::~Child() {
  kill();
  if (socket_ >= 0) close(socket_);
  if (region_ != nullptr) munmap(region_, sizeof(benchlink::Region));
}

void Child::takeRecords(std::vector<benchlink::Record>& out) {
  uint64_t head = region_->head.load(std::memory_order_acquire);
  uint64_t tail = region_->tail.load(std::memory_order_relaxed);
  if (head - tail > benchlink::kRingRecords) head = tail + benchlink::kRingRecords;  // a broken program
  for (; tail != head; ++tail) out.push_back(region_->ring[tail % benchlink::kRingRecords]);
  region_->tail.store(tail, std::memory_order_release);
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

void Child::answer(uint64_t request) {
  // Not `asked`: the request's record can be here before the program has
  // counted it.
  region_->answered.store(request, std::memory_order_seq_cst);
  if (!region_->sleeping.load(std::memory_order_seq_cst)) return;
  char byte = 1;
  ssize_t n;
  do n = send(socket_, &byte, 1, MSG_NOSIGNAL);
  while (n < 0 && errno == EINTR);
}

bool Child::askedSinceLastLook() {
  uint64_t asked = region_->asked.load(std::memory_order_acquire);
  bool changed = asked != lastAsked_;
  lastAsked_ = asked;
  return changed;
}

int Child::kill() {
  if (!reaped_ && pid_ > 0) ::kill(pid_, SIGKILL);
  return reap();
}

int Child::reap() {
  if (!reaped_ && pid_ > 0) {
    while (waitpid(pid_, &waitStatus_, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
  }
  return waitStatus_;
}

}  // namespace bench
