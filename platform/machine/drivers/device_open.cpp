/*
 * Opens a node and turns a failure's errno into one readable line. A refused permission leads to a
 * second lookup, which names the group that owns the node.
 */
#include "machine/drivers/device_open.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "command_line/shown_text.h"

namespace platform {

namespace {

// What a user needs to open the node: its group, which they join.
std::string whoMayOpen(const std::string& path) {
  struct stat node {};
  const group* owner = stat(path.c_str(), &node) == 0 ? getgrgid(node.st_gid) : nullptr;
  // A failed stat(), a group id without a name and group 0 all end here, as no useful group can be
  // suggested.
  if (owner == nullptr || node.st_gid == 0) return "root, or a change of the node's owner or mode";
  return std::string("the group ") + owner->gr_name + " (sudo usermod -aG " + owner->gr_name +
         " $USER, then log in again)";
}

}  // namespace

std::string deviceError(const std::string& path, const std::string& what) {
  return shownText(path, 4096) + ": " + what;
}

int openDevice(const std::string& path, int flags, std::string& error) {
  // O_NOCTTY keeps a tty from becoming the process's controlling terminal.
  int fd = open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY);
  if (fd >= 0) return fd;
  // Saved at once, since the calls that build the message may change errno.
  int problem = errno;
  switch (problem) {
    case ENOENT: error = deviceError(path, "no such device (is it plugged in, its driver loaded?)"); break;
    case EACCES:
    case EPERM: error = deviceError(path, "permission denied: it needs " + whoMayOpen(path)); break;
    case EBUSY: error = deviceError(path, "busy: another program has it open exclusively"); break;
    default: error = deviceError(path, std::strerror(problem));
  }
  return -1;
}

}  // namespace platform
