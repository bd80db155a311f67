#pragma once
// The path a user names for a bridged port's link (--pty N:K=PATH), so that
// a host program can be told one path that stays the same from run to run.
//
// PATH may be absent, or a link that an earlier run of this user left when
// it could not remove it (killed outright): a link owned by this user to a
// /dev/pts entry that no longer exists, or that is this run's own once its
// pseudo-terminal is open. Anything else is refused: the bench never
// replaces a file or a link it cannot tell is its own.
//
//   checkPtyLinkPath(path, option)  whether PATH may become the link and
//                                   its folder takes it; throws
//                                   std::runtime_error with one line naming
//                                   `option`
//   leftByEarlierRun(path, ours)    whether PATH is a link an earlier run
//                                   left (`ours`: the slave of this run)
//   linkTarget(path)                where a symbolic link points; nothing
//                                   for what is not one
#include <optional>
#include <string>

namespace bench {

void checkPtyLinkPath(const std::string& path, const std::string& option);
bool leftByEarlierRun(const std::string& path, const std::string& ours = {});
std::optional<std::string> linkTarget(const std::string& path);

}  // namespace bench
