/*
 * Plans the remaining capabilities in libcap-ng's own state, then applies them to the process in
 * one step, together with the change of user and group where the real and effective ones differ.
 * No-new-privileges follows last. A false return can leave earlier steps done, so the caller has
 * to give up.
 */
#include "machine/privilege_drop.h"

#include <cap-ng.h>
#include <sys/prctl.h>
#include <unistd.h>


namespace platform {

namespace {

bool failed(std::string& error, const char* step) {
  error = std::string("cannot drop privileges: ") + step + " failed";
  return false;
}

}  // namespace

bool dropPrivileges(std::string& error, int keep) {
  uid_t user = getuid();
  gid_t group = getgid();
  if (capng_get_caps_process() != 0) return failed(error, "reading the capabilities");
  // Asked before capng_clear, which wipes the state this answer comes from. Without CAP_SETPCAP
  // the kernel refuses changes to the bounding set, so it is then left alone.
  bool changesBounds = capng_have_capability(CAPNG_EFFECTIVE, CAP_SETPCAP);
  capng_clear(CAPNG_SELECT_ALL);
  if (keep != kNoCapability &&
      capng_update(CAPNG_ADD, static_cast<capng_type_t>(CAPNG_EFFECTIVE | CAPNG_PERMITTED | CAPNG_BOUNDING_SET),
                   static_cast<unsigned>(keep)) != 0)
    return failed(error, "keeping the capability its devices need");
  if (user != geteuid() || group != getegid()) {
    int flags = CAPNG_DROP_SUPP_GRP | CAPNG_CLEAR_AMBIENT | (changesBounds ? CAPNG_CLEAR_BOUNDING : 0);
    if (capng_change_id(static_cast<int>(user), static_cast<int>(group), static_cast<capng_flags_t>(flags)) != 0)
      return failed(error, "returning to the real user and group");
  } else if (capng_apply(changesBounds ? CAPNG_SELECT_ALL : CAPNG_SELECT_CAPS) != 0) {
    return failed(error, "dropping the capabilities");
  }
  if (prctl(PR_SET_NO_NEW_PRIVS, 1UL, 0UL, 0UL, 0UL) != 0) return failed(error, "setting no-new-privileges");
  return true;
}

}  // namespace platform
