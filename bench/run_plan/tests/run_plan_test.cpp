// Planning names every input the command line gives, read or not, so that
// the records folder's clean-up and --record-keys leave each one alone.
#include "run_plan/run_plan.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "bench_harness.h"

namespace bench {
namespace {

TEST(RunPlan, NamesEveryInputForTheCleanUp) {
  // Program 2's chip image is not read, as its frame sender has the port;
  // it is still an input, one that an --out of this folder would otherwise
  // remove as an earlier run's eeprom-2.txt.
  std::string image;
  for (int cell = 0; cell < 64; ++cell) image += cell == 5 ? "1234 " : "ffff ";
  std::filesystem::path folder = testsupport::benchFolder({{"keys.txt", "\"1\" @2 Esc"},
                                                           {"eeprom.txt", image},
                                                           {"frames.txt", "a5"},
                                                           {"eeprom-2.txt", "not an image"},
                                                           {"peer.txt", "\"hi\""}});
  auto at = [&](const char* name) { return (folder / name).string(); };
  Options options;
  options.programs = {"/bin/true", "/bin/true"};
  options.keys = {{1, at("keys.txt")}};
  options.eeproms = {{1, at("eeprom.txt")}, {2, at("eeprom-2.txt")}};
  options.frames = {{2, at("frames.txt")}};
  options.peers = {{{1, 1}, at("peer.txt")}};
  options.mode = Options::Mode::Scripted;

  RunPlan plan = planRun(options, "/nowhere", false);

  std::vector<std::string> inputs = plan.inputFiles;
  std::vector<std::string> expected = {at("keys.txt"), at("eeprom.txt"), at("frames.txt"), at("eeprom-2.txt"),
                                       at("peer.txt")};
  std::sort(inputs.begin(), inputs.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(inputs, expected);

  // What was read is in the plan.
  ASSERT_EQ(plan.programs.size(), 2u);
  ASSERT_TRUE(plan.programs[0].eeprom);
  EXPECT_EQ(plan.programs[0].eeprom->at(5), 0x1234);
  EXPECT_EQ(plan.programs[0].keys.size(), 2u);
  EXPECT_TRUE(plan.programs[1].frames);
  EXPECT_FALSE(plan.programs[1].eeprom);
  ASSERT_EQ(plan.peers.size(), 1u);
  EXPECT_EQ(plan.peers[0].script.sends.size(), 1u);
}

}  // namespace
}  // namespace bench
