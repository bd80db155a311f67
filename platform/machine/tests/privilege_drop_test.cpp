// What a process started as root keeps of its rights after the drop: the
// one capability its devices need, or nothing. Each case runs in a child
// process of its own, which it leaves with its verdict as the exit status.
#include "machine/privilege_drop.h"

#include <cap-ng.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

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

TEST(PrivilegeDropDeathTest, StartedAsRootOnlyTheCapabilityAskedForStays) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  EXPECT_EXIT(_exit(verdictAfterDropping(CAP_SYS_TTY_CONFIG)), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(_exit(verdictAfterDropping(kNoCapability)), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace platform
