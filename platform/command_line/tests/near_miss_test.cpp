/*
 * Checks nearMiss and didYouMean against an option list and a program list, covering both ways to
 * a match and the cases that must stay silent.
 */
#include "command_line/near_miss.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

const std::vector<std::string_view> kOptions = {"--keys",     "--frames", "--eeprom",      "--line", "--peer",
                                                "--cut",      "--pty",    "--until",       "--out",  "--record-keys",
                                                "--bios-com", "--batch",  "--interactive", "--help", "--version"};

// "--record" can match only as a unique start, being five characters short of its name, while
// "--eprom" begins no name and needs the distance. Results carry the listed name's dashes, as
// "-eeprom" shows.
TEST(NearMiss, FindsTheNameOneSlipAwayOrStartedUniquely) {
  struct Case {
    const char* typed;
    const char* meant;
  } cases[] = {
      {"--eprom", "--eeprom"},       {"--key", "--keys"},
      {"--frmaes", "--frames"},      {"-eeprom", "--eeprom"},
      {"--untl", "--until"},         {"--inter", "--interactive"},
      {"--record", "--record-keys"}, {"--verison", "--version"},
      {"--bios-comm", "--bios-com"}, {"--pt", "--pty"},
  };
  for (const Case& c : cases) EXPECT_EQ(nearMiss(c.typed, kOptions), c.meant) << c.typed;
}

TEST(NearMiss, OffersNothingForAFarWordOrAmongEquals) {
  // "--b" and "--p" each begin two names; "--o" begins only "--out", but one letter is too little
  // and two slips are too many for a short name.
  for (const char* typed : {"--frobnicate", "--b", "--", "-x", "--p", "--o"})
    EXPECT_EQ(nearMiss(typed, kOptions), "") << typed;
  // --com5 is one slip from each of --com1 to --com4.
  EXPECT_EQ(nearMiss("--com5", {"--com1", "--com2", "--com3", "--com4"}), "");
  // Over the 64-byte limit, so it returns before any comparison.
  EXPECT_EQ(nearMiss(std::string(1000, 'k'), kOptions), "");
}

TEST(NearMiss, NamesProgramsToo) {
  const std::vector<std::string_view> programs = {"cellprog", "comchat", "comwatch", "lptrecv", "kbdset"};
  EXPECT_EQ(didYouMean("celprog", programs), ": did you mean cellprog?");
  EXPECT_EQ(didYouMean("comwach", programs), ": did you mean comwatch?");
  // Three slips from "kbdset", whose six letters allow two.
  EXPECT_EQ(didYouMean("kbdrate", programs), "");
}

}  // namespace
}  // namespace platform
