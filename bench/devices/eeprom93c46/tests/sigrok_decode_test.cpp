// The demo trace as sigrok-cli's Microwire and 93xx EEPROM decoders read it:
// a decoder nobody here wrote must find the same instructions and words.
// Skipped where sigrok-cli is not installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "demo_trace.h"
#include "shell_command.h"

namespace bench {
namespace {

// Runs a shell command and gives its standard output, or nothing when it fails.
std::optional<std::string> run(const std::string& command) {
  testsupport::CommandResult result = testsupport::runCommand(command);
  if (result.status != 0) return std::nullopt;
  return result.output;
}

TEST(SigrokDecode, FindsTheDemoTracesInstructionsAndWords) {
  if (!run("sigrok-cli --version > /dev/null 2>&1")) GTEST_SKIP() << "sigrok-cli not installed";

  const std::string path = ::testing::TempDir() + "eeprom93c46_demo.vcd";
  {
    std::ofstream out(path);
    testing::writeDemoTrace(out);
  }
  const std::string decoders = "-P microwire:cs=cs:sk=sk:si=di:so=do,eeprom93xx:addresssize=6:wordsize=16";
  const std::optional<std::string> instructions =
      run("sigrok-cli -I vcd -i " + path + " " + decoders + " -A eeprom93xx 2>&1");
  ASSERT_TRUE(instructions);
  EXPECT_EQ(*instructions,
            "eeprom93xx-1: Write enable\n"
            "eeprom93xx-1: Read word\n"
            "eeprom93xx-1: Address: 0x0005\n"
            "eeprom93xx-1: Data: 0x8001\n"
            "eeprom93xx-1: Write word\n"
            "eeprom93xx-1: Address: 0x0007\n"
            "eeprom93xx-1: Data: 0x1235\n"
            "eeprom93xx-1: Read word\n"
            "eeprom93xx-1: Address: 0x0007\n"
            "eeprom93xx-1: Data: 0x1235\n");

  const std::optional<std::string> status =
      run("sigrok-cli -I vcd -i " + path + " " + decoders + " -A microwire=status:warnings,eeprom93xx=warnings 2>&1");
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, "microwire-1: Busy\nmicrowire-1: Ready\n");
  std::remove(path.c_str());
}

}  // namespace
}  // namespace bench
