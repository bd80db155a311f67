/*
 * Picks the target user and group, builds the wanted capability set in libcap-ng's memory, then
 * applies it, together with the change of user where one is needed. A failed step returns at once
 * and leaves earlier ones in force.
 */
#include "machine/privilege_drop.h"

#include <cap-ng.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace platform {

namespace {

bool failed(std::string& error, const char* step) {
  error = std::string("cannot drop privileges: ") + step + " failed";
  return false;
}

// A user or group number from the environment, other than root's (0).
std::optional<unsigned> idFrom(const char* variable) {
  const char* text = std::getenv(variable);
  if (text == nullptr) return std::nullopt;
  unsigned id = 0;
  const char* end = text + std::strlen(text);
  auto [stop, fault] = std::from_chars(text, end, id);
  // The whole text must be the number: "1000x" stops early and is refused. The highest value,
  // (unsigned)-1, is refused because the set-id calls take it as "leave unchanged".
  if (fault != std::errc() || stop != end || end == text || id == 0 || id == static_cast<unsigned>(-1))
    return std::nullopt;
  return id;
}

constexpr unsigned kOverflowId = 65534;  // nobody's, where the user database has none

}  // namespace

UserAndGroup unprivilegedUser() {
  std::optional<unsigned> user = idFrom("SUDO_UID"), group = idFrom("SUDO_GID");
  // Both or neither: with SUDO_UID=1000 and SUDO_GID=0 the group is refused, so the user is
  // ignored too.
  if (user && group) return {*user, *group};
  if (const passwd* nobody = getpwnam("nobody")) return {nobody->pw_uid, nobody->pw_gid};
  return {kOverflowId, kOverflowId};
}

bool dropPrivileges(std::string& error, int keep, bool leaveRoot) {
  uid_t user = getuid();
  gid_t group = getgid();
  // A set-user-ID program run by user 1000 has real user 1000, so it skips this and does not
  // consult the environment.
  if (user == 0 && leaveRoot) {
    const UserAndGroup to = unprivilegedUser();
    user = to.user;
    group = to.group;
  }
  if (capng_get_caps_process() != 0) return failed(error, "reading the capabilities");
  // Asked before the clear below, which empties the library's copy that the answer comes from.
  bool changesBounds = capng_have_capability(CAPNG_EFFECTIVE, CAP_SETPCAP);
  capng_clear(CAPNG_SELECT_ALL);
  if (keep != kNoCapability &&
      capng_update(CAPNG_ADD, static_cast<capng_type_t>(CAPNG_EFFECTIVE | CAPNG_PERMITTED | CAPNG_BOUNDING_SET),
                   static_cast<unsigned>(keep)) != 0)
    return failed(error, "keeping the capability its devices need");
  if (user != geteuid() || group != getegid()) {
    // The bounding set first, while the process may still change it.
    if (changesBounds && capng_apply(CAPNG_SELECT_BOUNDS) != 0) return failed(error, "limiting the capabilities");
    int flags = CAPNG_DROP_SUPP_GRP | CAPNG_CLEAR_AMBIENT;
    if (capng_change_id(static_cast<int>(user), static_cast<int>(group), static_cast<capng_flags_t>(flags)) != 0)
      return failed(error, "changing to an unprivileged user and group");
  } else if (capng_apply(changesBounds ? CAPNG_SELECT_ALL : CAPNG_SELECT_CAPS) != 0) {
    return failed(error, "dropping the capabilities");
  }
  if (prctl(PR_SET_NO_NEW_PRIVS, 1UL, 0UL, 0UL, 0UL) != 0) return failed(error, "setting no-new-privileges");
#ifdef __SANITIZE_ADDRESS__
  prctl(PR_SET_DUMPABLE, 1UL, 0UL, 0UL, 0UL);
#endif
  return true;
}

}  // namespace platform
