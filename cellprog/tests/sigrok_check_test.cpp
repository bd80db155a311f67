// An independent reading of the EEPROM bus: the project's sigrok decoder
// eeprom93c46, run by sigrok-cli on the bench's trace of a cellprog session
// that sends every instruction, must find what the chip's own log says it
// decoded, in the same order, and name the one it ignored.
#include <gtest/gtest.h>

#include <cstdio>

#include "cellprog_run.h"
#include "sigrok.h"

namespace {

using namespace cellprog_test;

TEST(SigrokCheck, TheDecoderFindsEveryInstructionTheChipDecoded) {
  if (!testsupport::sigrokAvailable()) GTEST_SKIP() << "sigrok-cli is not installed";
  std::string image;
  for (int cell = 0; cell < 64; ++cell) {
    char word[6];
    std::snprintf(word, sizeof word, "%04x ", 0x1000 + cell);
    image += word;
  }
  // READ 5, WRITE 1234 to 7, WRAL beef, ERASE 3, ERAL, EWDS, WRITE 1111 to 9
  // (ignored: writing is disabled), EWEN, READ 9, then Esc.
  auto run = runCellprog("\"15\" Enter \" \" \"27\" Enter \"1234\" Enter \" \" \"3beef\" Enter \" \" "
                         "\"43\" Enter \" \" \"5 7 29\" Enter \"1111\" Enter \" \" \"6 19\" Enter \" \" Esc",
                         {"--eeprom", "chip.txt"}, {{"chip.txt", image}});
  ASSERT_EQ(run.bench.status, 0) << run.bench.errors;

  std::string log = run.bench.file("eeprom.log");
  std::vector<std::string> fromLog = testsupport::eepromLogAsDecoded(log);
  for (const char* name : {"READ", "WRITE", "ERASE", "EWEN", "EWDS", "WRAL", "ERAL", "ignored"})
    ASSERT_NE(log.find(name), std::string::npos) << name << " missing from the session:\n" << log;

  std::vector<std::string> decoded =
      testsupport::sigrokDecode((run.bench.folder / "out" / "signals.vcd").string(),
                                "eeprom93c46:cs=CS:sk=SK:di=DI:do=DO", "eeprom93c46=instruction:warning");
  EXPECT_EQ(decoded, fromLog) << log;

  // After each programming instruction the next selection shows the chip
  // ready on DO (cellprog's 10 ms steps outlast the 3 ms programming cycle).
  std::vector<std::string> status =
      testsupport::sigrokDecode((run.bench.folder / "out" / "signals.vcd").string(),
                                "eeprom93c46:cs=CS:sk=SK:di=DI:do=DO", "eeprom93c46=busy:ready");
  EXPECT_EQ(status, std::vector<std::string>(4, "Ready"));
}

}  // namespace
