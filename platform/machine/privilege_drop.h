#pragma once
// Gives up what the process was started with, once its ports are granted:
// ioperm grants stay with the process through the change of user and the
// loss of every capability.
//
// - Set-user-ID or set-group-ID: back to the real user and group, the
//   supplementary groups dropped.
// - Started as root, with `leaveRoot`: to the user who ran sudo (SUDO_UID and SUDO_GID, when
//   both name neither root nor its group), else to nobody, the
//   supplementary groups dropped, so that the process can change no file
//   of root's; every capability dropped, the bounding set too.
// - Otherwise (with file capabilities, or as root without `leaveRoot`):
//   every capability dropped, the bounding set too where the process may
//   change it.
// - Either way no-new-privileges is set, so nothing the process could start
//   regains them.
// - `keep`, when not kNoCapability, is the one capability a process started
//   as root keeps (effective, permitted and bounding): one its devices check
//   at every call, not only when opened.
//
// A process that changed its user can no longer be traced by that user (the
// kernel makes it non-dumpable), so nobody takes its ports over; a build with
// LeakSanitizer, which traces its own process at exit, stays dumpable.
//
//   dropPrivileges(error, keep, leaveRoot)
//                                false and one line in `error` when a step failed
//   unprivilegedUser()           the user and group a process started as root
//                                becomes
#include <sys/types.h>

#include <string>

namespace platform {

inline constexpr int kNoCapability = -1;

bool dropPrivileges(std::string& error, int keep = kNoCapability, bool leaveRoot = true);

struct UserAndGroup {
  uid_t user;
  gid_t group;
};
UserAndGroup unprivilegedUser();

}  // namespace platform
