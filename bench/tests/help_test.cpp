// What pcbench says about itself: its version, and examples that run as
// --help shows them.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "bench_harness.h"
#include "shell_command.h"

namespace {

std::string output(const std::string& arguments) {
  return testsupport::runCommand(testsupport::builtProgram("pcbench") + " " + arguments + " 2>&1").output;
}

TEST(Help, VersionIsTheProjects) { EXPECT_EQ(output("--version"), "pcbench (pcsuite) " SUITE_VERSION "\n"); }

// Each example, with the demo files beside it and a time limit, is a run
// that takes place.
TEST(Help, EndsWithExamplesThatRunOnTheDemoFiles) {
  std::string help = output("--help");
  size_t examples = help.find("\nexamples");
  ASSERT_NE(examples, std::string::npos) << help;
  std::istringstream lines(help.substr(examples));
  int ran = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  pcbench ", 0) != 0) continue;
    SCOPED_TRACE(line);
    std::filesystem::path folder = testsupport::benchFolder();
    std::filesystem::copy(std::string(SUITE_SOURCE_DIR) + "/demo", folder / "demo");
    std::vector<std::string> args = {"--until", "1"};
    std::istringstream words(line.substr(std::string("  pcbench ").size()));
    for (std::string word; words >> word;) args.push_back(word);
    auto run = testsupport::runBenchIn(folder, args);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(std::filesystem::exists(folder / "out" / "program-1.json"));
    ++ran;
  }
  EXPECT_GE(ran, 5);
}

}  // namespace
