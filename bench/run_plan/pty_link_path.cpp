/*
 * Decides whether a path may become the symbolic link for a bridged port. checkPtyLinkPath accepts
 * a path where nothing exists, or a link that leftByEarlierRun recognises, and then checks the
 * folder that would hold it. The code here only inspects the file system; it creates and removes
 * nothing.
 */
#include "run_plan/pty_link_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "command_line/shown_text.h"

namespace bench {

namespace {

bool isPtsEntry(const std::string& target) {
  const std::string prefix = "/dev/pts/";
  // At least one digit must follow the prefix and nothing else may: "/dev/pts/7" passes,
  // "/dev/pts/ptmx" does not.
  return target.size() > prefix.size() && target.compare(0, prefix.size(), prefix) == 0 &&
         target.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
}

}  // namespace

std::optional<std::string> linkTarget(const std::string& path) {
  char target[4096];
  ssize_t length = readlink(path.c_str(), target, sizeof target);
  // readlink cuts a long target without an error, so a full buffer may hold only part of it and
  // counts as no answer.
  if (length < 0 || static_cast<size_t>(length) == sizeof target) return std::nullopt;
  return std::string(target, static_cast<size_t>(length));
}

// The kernel hands out the lowest free number, so a new run often gets the
// /dev/pts entry a killed run had: a link to `ours` is one of those.
bool leftByEarlierRun(const std::string& path, const std::string& ours) {
  struct stat link {};
  if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode) || link.st_uid != geteuid()) return false;
  std::optional<std::string> target = linkTarget(path);
  if (!target || !isPtsEntry(*target)) return false;
  struct stat entry {};
  // Only ENOENT shows that the entry is gone; another stat error proves nothing, and the link is
  // then left alone.
  return *target == ours || (stat(target->c_str(), &entry) != 0 && errno == ENOENT);
}

void checkPtyLinkPath(const std::string& path, const std::string& option) {
  auto refuse = [&](const std::string& why) {
    return std::runtime_error(option + ": " + why + " (" + platform::shownText(path, 200) + ")");
  };
  struct stat existing {};
  // lstat sees the link itself. With stat, a dangling link would look like an absent path and skip
  // the ownership test.
  if (lstat(path.c_str(), &existing) == 0) {
    if (!leftByEarlierRun(path)) throw refuse("the path exists and is not a link an earlier run left; name another");
  } else if (errno != ENOENT) {
    throw refuse(std::string("cannot use the path: ") + std::strerror(errno));
  }
  std::string folder = std::filesystem::path(path).parent_path().string();
  // A bare name such as "port1" has no parent part and belongs to the current folder.
  if (folder.empty()) folder = ".";
  struct stat dir {};
  if (stat(folder.c_str(), &dir) != 0) throw refuse(std::string("cannot use its folder: ") + std::strerror(errno));
  if (!S_ISDIR(dir.st_mode)) throw refuse("what should be its folder is not a folder");
  if (access(folder.c_str(), W_OK | X_OK) != 0) throw refuse("its folder is not one this user can write in");
}

}  // namespace bench
