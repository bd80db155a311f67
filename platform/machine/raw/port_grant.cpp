/*
 * Asks the kernel for each range in turn and stops at the first refusal; an empty list succeeds
 * without a call.
 */
#include "machine/raw/port_grant.h"

#include <sys/io.h>

#include <cerrno>
#include <cstring>

namespace platform {

bool grantPorts(const std::vector<PortRange>& ranges, std::string& error) {
  for (const PortRange& range : ranges) {
    if (ioperm(range.first, range.count, 1) != 0) {
      error = "cannot open its I/O ports " + portListText(ranges) + " (ioperm " + portListText({range}) + ": " +
              std::strerror(errno) + ")";
      return false;
    }
  }
  return true;
}

}  // namespace platform
