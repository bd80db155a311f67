#include "pc_assembly/pty_link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "command_line/shown_text.h"
#include "run_options/options.h"

namespace bench {

using platform::shownText;

namespace {

// Where a symbolic link points, or nothing for what is not one.
std::optional<std::string> linkTarget(const std::string& path) {
  char target[4096];
  ssize_t length = readlink(path.c_str(), target, sizeof target);
  if (length < 0 || static_cast<size_t>(length) == sizeof target) return std::nullopt;
  return std::string(target, static_cast<size_t>(length));
}

bool isPtsEntry(const std::string& target) {
  const std::string prefix = "/dev/pts/";
  return target.size() > prefix.size() && target.compare(0, prefix.size(), prefix) == 0 &&
         target.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
}

// A link an earlier run left: this user's, to a /dev/pts entry that is gone,
// or that is `ours` now (the kernel hands out the lowest free number, so a
// new run often gets the one a killed run had).
bool leftByEarlierRun(const std::string& path, const std::string& ours = {}) {
  struct stat link {};
  if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode) || link.st_uid != geteuid()) return false;
  std::optional<std::string> target = linkTarget(path);
  if (!target || !isPtsEntry(*target)) return false;
  struct stat entry {};
  return *target == ours || (stat(target->c_str(), &entry) != 0 && errno == ENOENT);
}

}  // namespace

PtyLink::PtyLink(std::string path, std::string option) : path_(std::move(path)), option_(std::move(option)) {
  auto refuse = [this](const std::string& why) {
    return std::runtime_error(option_ + ": " + why + " (" + shownText(path_, 200) + ")");
  };
  struct stat existing {};
  if (lstat(path_.c_str(), &existing) == 0) {
    if (!leftByEarlierRun(path_)) throw refuse("the path exists and is not a link an earlier run left; name another");
  } else if (errno != ENOENT) {
    throw refuse(std::string("cannot use the path: ") + std::strerror(errno));
  }
  std::string folder = std::filesystem::path(path_).parent_path().string();
  if (folder.empty()) folder = ".";
  struct stat dir {};
  if (stat(folder.c_str(), &dir) != 0) throw refuse(std::string("cannot use its folder: ") + std::strerror(errno));
  if (!S_ISDIR(dir.st_mode)) throw refuse("what should be its folder is not a folder");
  if (access(folder.c_str(), W_OK | X_OK) != 0) throw refuse("its folder is not one this user can write in");
}

void PtyLink::make(const std::string& slave) {
  // Replacing an earlier run's link goes through a new link renamed over
  // it, so that PATH is never missing nor anything else meanwhile.
  const bool replace = leftByEarlierRun(path_, slave);
  const std::string made = replace ? path_ + ".pcbench-" + std::to_string(getpid()) : path_;
  if (symlink(slave.c_str(), made.c_str()) != 0 || (replace && rename(made.c_str(), path_.c_str()) != 0)) {
    const int error = errno;
    if (replace) unlink(made.c_str());
    throw UsageError(option_ + ": cannot make the link " + shownText(path_, 200) + ": " + std::strerror(error));
  }
  target_ = slave;
}

PtyLink::~PtyLink() {
  if (!target_.empty() && linkTarget(path_) == target_) unlink(path_.c_str());
}

}  // namespace bench
