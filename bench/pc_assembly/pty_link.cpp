#include "pc_assembly/pty_link.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "command_line/option_reader.h"
#include "command_line/shown_text.h"
#include "run_plan/pty_link_path.h"

namespace bench {

void PtyLink::make(const std::string& slave) {
  // Replacing an earlier run's link goes through a new link renamed over
  // it, so that PATH is never missing nor anything else meanwhile.
  const bool replace = leftByEarlierRun(path_, slave);
  const std::string made = replace ? path_ + ".pcbench-" + std::to_string(getpid()) : path_;
  if (symlink(slave.c_str(), made.c_str()) != 0 || (replace && rename(made.c_str(), path_.c_str()) != 0)) {
    const int error = errno;
    if (replace) unlink(made.c_str());
    throw platform::UsageError(option_ + ": cannot make the link " + platform::shownText(path_, 200) + ": " +
                               std::strerror(error));
  }
  target_ = slave;
}

PtyLink::~PtyLink() {
  if (!target_.empty() && linkTarget(path_) == target_) unlink(path_.c_str());
}

}  // namespace bench
