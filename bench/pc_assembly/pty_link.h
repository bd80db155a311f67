#pragma once
// A symbolic link a user names for a bridged port (--pty N:K=PATH) to the
// pseudo-terminal's slave, so that a host program can be told one path that
// stays the same from run to run.
//
// PATH may be absent, or a link that an earlier run of this user left when
// it could not remove it (killed outright): a link owned by this user to a
// /dev/pts entry that no longer exists, or that is this run's own once its
// pseudo-terminal is open. Anything else is refused: the
// bench never replaces a file or a link it cannot tell is its own. The link
// is removed when the PtyLink goes, if it still points to the slave.
//
//   PtyLink(path, option)  checks PATH and its folder; throws
//                          std::runtime_error with one line naming `option`
//   make(slave)            makes PATH point to `slave`; throws UsageError
//                          likewise (the path the user named cannot be had)
//   ~PtyLink()             removes the link it made
#include <string>

namespace bench {

class PtyLink {
 public:
  PtyLink(std::string path, std::string option);
  ~PtyLink();
  PtyLink(const PtyLink&) = delete;
  PtyLink& operator=(const PtyLink&) = delete;

  const std::string& path() const { return path_; }
  void make(const std::string& slave);

 private:
  std::string path_;
  std::string option_;
  std::string target_;  // what the link made points to; empty before make()
};

}  // namespace bench
