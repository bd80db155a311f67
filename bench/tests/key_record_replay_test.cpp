// --record-keys: a session at the terminal, written as key scripts, replays
// to the same records, bit for bit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "bench_harness.h"

namespace {

using testsupport::runBench;
using testsupport::runBenchIn;
using testsupport::runOnTerminal;

// Reads in binary, so that two records compare byte for byte. A file that cannot be opened gives
// empty text, which fails the searches below for text that must be there.
std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string demoChip() { return slurp(std::string(SUITE_SOURCE_DIR) + "/demo/chip.txt"); }

TEST(KeyRecording, ASessionReplaysToTheSameRecords) {
  // Read cell 5, write 1234 into cell 7, and leave cellprog by Esc at its menu.
  auto typed = runOnTerminal({"--eeprom", "demo/chip.txt", "--record-keys", "keys.txt", "cellprog"},
                             {{"demo/chip.txt", demoChip()}},
                             {{0.5, "1"},
                              {0.2, "5"},
                              {0.1, "\r"},
                              {0.3, "x"},
                              {0.2, "2"},
                              {0.2, "7\r"},
                              {0.2, "1234\r"},
                              {0.3, "x"},
                              {0.2, "\x1b"}});
  ASSERT_EQ(typed.status, 0) << typed.output;
  // Status 0 alone would not show this: a bench left by Ctrl-] exits 0 too, with its program
  // stopped instead of returned.
  ASSERT_EQ(typed.program()["how"], "return") << typed.output;
  // Makes sure the typed keys really reached the chip; two sessions that did nothing would also
  // have matching records.
  ASSERT_NE(typed.file("eeprom.log").find("WRITE 0x07 0x1234 done"), std::string::npos) << typed.file("eeprom.log");
  std::string keys = slurp(typed.folder / "keys.txt");
  // Esc must be the last key recorded, with the comment on how the program ended on the very next
  // line.
  EXPECT_NE(keys.find(" Esc\n# [cellprog ended: return, at "), std::string::npos) << keys;

  // Runs in the same folder, so the relative names find the same chip file and the new key script;
  // the records go to B, leaving the typed session's own in place to compare with.
  auto replayed =
      runBenchIn(typed.folder, {"--eeprom", "demo/chip.txt", "--keys", "keys.txt", "--out", "B", "cellprog"}, false);
  ASSERT_EQ(replayed.status, 0) << replayed.errors;
  for (const char* record : {"program-1.json", "eeprom.txt", "eeprom.log", "ports.log", "signals.vcd", "keyboard.json"})
    EXPECT_EQ(typed.file(record), slurp(typed.folder / "B" / record)) << record;
  // No temporary file is left beside the record.
  for (const auto& entry : std::filesystem::directory_iterator(typed.folder))
    EXPECT_EQ(entry.path().filename().string().find(".pcbench-tmp"), std::string::npos) << entry.path();
}

TEST(KeyRecording, EachProgramHasItsOwnScriptNamedAsItsRecordsAre) {
  // \x14 is Ctrl-T, which moves the keyboard from the first program to the second, and \x1d is
  // Ctrl-], which leaves the bench. So "a" belongs to program 1 and "b" to program 2.
  auto typed = runOnTerminal({"--record-keys", "keys.txt", "kbdset", "kbdset"}, {},
                             {{0.5, "a"}, {0.1, "\x14"}, {0.2, "b"}, {0.3, "\x1d"}});
  ASSERT_EQ(typed.status, 0) << typed.output;
  // The first program's script keeps the name given; the second's has -2 put before the extension.
  std::string first = slurp(typed.folder / "keys.txt"), second = slurp(typed.folder / "keys-2.txt");
  EXPECT_NE(first.find(" \"a\"\n"), std::string::npos) << first;
  EXPECT_EQ(first.find(" \"b\"\n"), std::string::npos) << first;
  EXPECT_NE(second.find(" \"b\"\n"), std::string::npos) << second;
  EXPECT_NE(second.find("# [kbdset ended: stopped, the user left the bench"), std::string::npos) << second;
}

TEST(KeyRecording, IsRefusedWhereNoKeysAreTypedOrOthersAreGiven) {
  // The second case asks for --interactive, so the --keys script is all that stands against
  // recording there.
  const std::vector<std::string> cases[] = {
      {"--record-keys", "r.txt", "cellprog"},  // a --batch run
      {"--keys", "k.txt", "--record-keys", "r.txt", "--interactive", "cellprog"},
  };
  for (const std::vector<std::string>& args : cases) {
    auto run = runBench(args, {{"k.txt", "Esc"}});
    EXPECT_EQ(run.status, 2) << run.errors;
    EXPECT_EQ(run.errors,
              "pcbench: --record-keys records the keys typed at the terminal: it takes no --keys or --batch\n");
    EXPECT_FALSE(std::filesystem::exists(run.folder / "r.txt"));
  }
}

TEST(KeyRecording, NeverWritesOverAFileTheRunReads) {
  // No keys are supplied, as the run must end by itself before any program wants one.
  auto run =
      runOnTerminal({"--eeprom", "chip.txt", "--record-keys", "chip.txt", "cellprog"}, {{"chip.txt", demoChip()}}, {});
  EXPECT_EQ(run.status, 2) << run.output;
  EXPECT_NE(run.output.find("pcbench: --record-keys would write over chip.txt, which this run reads"),
            std::string::npos)
      << run.output;
  // The check has to come before the record is opened for writing, which would already have
  // emptied the chip file.
  EXPECT_EQ(slurp(run.folder / "chip.txt"), demoChip());
  EXPECT_FALSE(std::filesystem::exists(run.folder / "out"));
}

}  // namespace
