/*
 * Keeps a socat child that links two pseudo-terminals into a temporary folder. The folder lasts as
 * long as the object, so both paths stay the same over stop() and start(), while pid_ tells
 * whether a child is running.
 */
#include "socat_pair.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace testsupport {

bool socatAvailable() { return std::system("socat -V >/dev/null 2>&1") == 0; }

SocatPair::SocatPair() {
  char folder[] = "/tmp/socat-pair-XXXXXX";
  if (mkdtemp(folder) == nullptr) throw std::runtime_error("mkdtemp failed");
  folder_ = folder;
  // Open to every user: a program started as root gives root up once its
  // devices are open, and opens them again as that user when they come back.
  std::filesystem::permissions(folder_,
                               std::filesystem::perms::others_read | std::filesystem::perms::others_exec |
                                   std::filesystem::perms::group_read | std::filesystem::perms::group_exec,
                               std::filesystem::perm_options::add);
  start();
}

void SocatPair::start() {
  // A second call while socat runs does nothing.
  if (pid_ > 0) return;
  std::string a = "pty,raw,echo=0,perm=0666,link=" + end(0), b = "pty,raw,echo=0,perm=0666,link=" + end(1);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    execlp("socat", "socat", a.c_str(), b.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // fork returns before socat has made its links, so a caller could otherwise open a path that is
  // not there yet.
  while (!std::filesystem::exists(end(0)) || !std::filesystem::exists(end(1))) {
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("socat made no pair");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

SocatPair::~SocatPair() {
  // socat must be gone before the folder that holds its links is removed.
  stop();
  std::filesystem::remove_all(folder_);
}

void SocatPair::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  // Lets start() run again and makes another stop() harmless.
  pid_ = -1;
}

}  // namespace testsupport
