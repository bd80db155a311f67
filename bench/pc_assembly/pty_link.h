#pragma once
// The symbolic link a user names for a bridged port (--pty N:K=PATH) to the
// pseudo-terminal's slave. The plan of the run has checked PATH (see
// pty_link_path.h); the link is made once the run is about to start and
// removed when the PtyLink goes, if it still points to the slave.
//
//   PtyLink(path, option)  the link at PATH, for the option `option`
//   make(slave)            makes PATH point to `slave`, over a link an
//                          earlier run left; throws UsageError with one
//                          line naming `option` (the path the user named
//                          cannot be had)
//   ~PtyLink()             removes the link it made
#include <string>
#include <utility>

namespace bench {

class PtyLink {
 public:
  PtyLink(std::string path, std::string option) : path_(std::move(path)), option_(std::move(option)) {}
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
