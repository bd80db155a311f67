// What a process started as root keeps of its rights after the drop: the
// one capability its devices need, or nothing; and the user it becomes, who
// can neither write a file of root's nor read /etc/shadow. Each case runs in
// a child process of its own, which it leaves with its verdict as the exit
// status.
#include "machine/privilege_drop.h"

#include <cap-ng.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace platform {
namespace {

// 0 when exactly `kept` (or nothing, for kNoCapability) is left in every
// set and no-new-privileges holds.
int verdictAfterDropping(int kept) {
  std::string error;
  if (!dropPrivileges(error, kept)) return 2;
  if (prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) != 1) return 3;
  capng_get_caps_process();
  for (unsigned cap = 0; cap <= CAP_LAST_CAP; ++cap) {
    bool shouldHave = static_cast<int>(cap) == kept;
    for (capng_type_t set : {CAPNG_EFFECTIVE, CAPNG_PERMITTED, CAPNG_BOUNDING_SET})
      if ((capng_have_capability(set, cap) != 0) != shouldHave) return 4;
  }
  return 0;
}

// 0 when the process, started as root with `sudoUid` and `sudoGid` in its
// environment (null: unset), is `user` and `group` in every id, in no other
// group, and can neither append to `rootsFile` nor read /etc/shadow.
int verdictOnTheUser(const char* sudoUid, const char* sudoGid, uid_t user, gid_t group, const std::string& rootsFile) {
  sudoUid ? setenv("SUDO_UID", sudoUid, 1) : unsetenv("SUDO_UID");
  sudoGid ? setenv("SUDO_GID", sudoGid, 1) : unsetenv("SUDO_GID");
  std::string error;
  if (!dropPrivileges(error, CAP_SYS_TTY_CONFIG)) return 2;
  uid_t r, e, s;
  gid_t rg, eg, sg;
  if (getresuid(&r, &e, &s) != 0 || r != user || e != user || s != user) return 3;
  if (getresgid(&rg, &eg, &sg) != 0 || rg != group || eg != group || sg != group) return 4;
  if (getgroups(0, nullptr) != 0) return 5;
  if (open(rootsFile.c_str(), O_WRONLY | O_APPEND) >= 0) return 6;
  if (open("/etc/shadow", O_RDONLY) >= 0) return 7;
  return 0;
}

TEST(PrivilegeDropDeathTest, StartedAsRootItBecomesTheUserWhoRanSudoOrElseNobody) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  const std::string rootsFile =
      (std::filesystem::temp_directory_path() / ("roots-" + std::to_string(getpid()))).string();
  const int created = creat(rootsFile.c_str(), 0644);
  ASSERT_GE(created, 0);
  close(created);
  ASSERT_EQ(chmod(rootsFile.c_str(), 0644), 0);  // writable by root alone, readable by all
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const uid_t nobodyUser = nobody->pw_uid;
  const gid_t nobodyGroup = nobody->pw_gid;
  struct Case {
    const char* sudoUid;
    const char* sudoGid;
    uid_t user;
    gid_t group;
  };
  for (const Case& c : {Case{"4242", "4243", 4242, 4243}, Case{nullptr, nullptr, nobodyUser, nobodyGroup},
                        // root's ids, or what is no id, are not taken from the environment
                        Case{"0", "0", nobodyUser, nobodyGroup}, Case{"4242", "0", nobodyUser, nobodyGroup},
                        Case{"4242x", "4243", nobodyUser, nobodyGroup}, Case{"", "", nobodyUser, nobodyGroup}}) {
    SCOPED_TRACE(std::string(c.sudoUid ? c.sudoUid : "unset") + "/" + (c.sudoGid ? c.sudoGid : "unset"));
    EXPECT_EXIT(_exit(verdictOnTheUser(c.sudoUid, c.sudoGid, c.user, c.group, rootsFile)), testing::ExitedWithCode(0),
                "");
  }
  std::filesystem::remove(rootsFile);
}

TEST(PrivilegeDropDeathTest, StartedAsRootOnlyTheCapabilityAskedForStays) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  EXPECT_EXIT(_exit(verdictAfterDropping(CAP_SYS_TTY_CONFIG)), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(_exit(verdictAfterDropping(kNoCapability)), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace platform
