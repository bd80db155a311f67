#pragma once
// Gives up what the process was started with, once its ports are granted:
// ioperm grants stay with the process through the change of user and the
// loss of every capability.
//
// - Set-user-ID or set-group-ID: back to the real user and group, the
//   supplementary groups dropped.
// - Otherwise (started as root, or with file capabilities): every capability
//   dropped, the bounding set too where the process may change it.
// - Either way no-new-privileges is set, so nothing the process could start
//   regains them.
// - `keep`, when not kNoCapability, is the one capability a process started
//   as root keeps (effective, permitted and bounding): one its devices check
//   at every call, not only when opened.
//
//   dropPrivileges(error, keep)  false and one line in `error` when a step failed
#include <string>

namespace platform {

inline constexpr int kNoCapability = -1;

bool dropPrivileges(std::string& error, int keep = kNoCapability);

}  // namespace platform
