#include "core/leftover_processes.h"

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace bench {

LeftoverProcesses::LeftoverProcesses() { prctl(PR_SET_CHILD_SUBREAPER, 1UL, 0UL, 0UL, 0UL); }

LeftoverProcesses::~LeftoverProcesses() {
  for (std::vector<pid_t> left = children(); !left.empty(); left = children()) {
    for (pid_t pid : left) kill(pid, SIGKILL);
    for (pid_t pid : left)
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
  }
}

// Every process whose parent is this one, from /proc/PID/stat: the parent
// is the field after the state, which follows the name in parentheses (a
// name may hold blanks and parentheses itself).
std::vector<pid_t> LeftoverProcesses::children() {
  std::vector<pid_t> found;
  const pid_t self = getpid();
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (dirent* e = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (end == e->d_name || *end != '\0') continue;
    char path[64], stat[1024];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    FILE* file = std::fopen(path, "r");
    if (file == nullptr) continue;
    const size_t length = std::fread(stat, 1, sizeof stat - 1, file);
    std::fclose(file);
    stat[length] = '\0';
    const char* afterName = std::strrchr(stat, ')');
    char state = 0;
    long parent = 0;
    if (afterName != nullptr && std::sscanf(afterName + 1, " %c %ld", &state, &parent) == 2 && parent == self)
      found.push_back(static_cast<pid_t>(pid));
  }
  closedir(proc);
  return found;
}

}  // namespace bench
