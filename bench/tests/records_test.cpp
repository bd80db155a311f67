// The records of a run: written whole or not at all, in a folder that holds
// this run's records only, and only for the devices the run has in use.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "bench_harness.h"
#include "sigrok.h"

namespace {

namespace fs = std::filesystem;
using testsupport::benchFolder;
using testsupport::builtProgram;
using testsupport::testProgram;
using testsupport::runBench;
using testsupport::runBenchIn;

// The recognisable chip of the demo: cell n holds nnnn.
std::string chipImage() {
  std::ostringstream text;
  for (int cell = 0; cell < 64; ++cell) {
    char word[8];
    std::snprintf(word, sizeof word, "%02x%02x", cell, cell);
    text << word << (cell % 8 == 7 ? "\n" : " ");
  }
  return text.str();
}

// cellprog writes 5a3c into cell 9, then leaves.
const char* kWriteCell9 = R"("2" "9" Enter "5a3c" Enter @2 Space Esc)";

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The names in a folder, the bench's lock file left out.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename() != ".pcbench.lock") names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// While it lives, files the bench writes can grow to `bytes` at most, and a
// write past that fails with EFBIG, as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    signal(SIGXFSZ, SIG_IGN);  // inherited by pcbench
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, SIG_DFL);
  }

 private:
  rlimit saved_;
};

TEST(Records, ARecordThatDoesNotFitIsAnErrorAndTheOthersAreStillWritten) {
  std::string frames;
  for (int i = 0; i < 3000; ++i) frames += "a5 ";
  fs::path folder =
      benchFolder({{"frames.txt", frames}, {"keys.txt", "@5 0x20"}, {"out/ports.log", "an earlier run's log\n"}});
  testsupport::BenchRun run;
  {
    FileSizeLimit limit(4 << 20);  // above the 1 MiB the bench shares with a program, below the 5 s log (about 9 MiB)
    run = runBenchIn(folder, {"--frames", "frames.txt", "--keys", "keys.txt", "lptrecv"});
  }
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, "pcbench: cannot write " + (folder / "out").string() + "/ports.log: File too large\n");
  EXPECT_EQ(run.file("ports.log"), "an earlier run's log\n");  // replaced only by a whole one
  EXPECT_EQ(run.program()["name"], "lptrecv");
  for (const std::string& name : namesIn(folder / "out")) EXPECT_NE(name[0], '.') << name;
}

// With --record-keys too, every file that could not be written is named: the
// key script (here in a folder that is not there) and the port log (over the
// size limit), in one line.
TEST(Records, EveryFileNotWrittenIsNamedKeyScriptsAndRecordsAlike) {
  std::string frames;
  for (int i = 0; i < 3000; ++i) frames += "a5 ";
  testsupport::BenchRun run;
  {
    FileSizeLimit limit(4 << 20);  // above what the bench shares with a program, below 3.5 s of the port log
    run = testsupport::runOnTerminal({"--frames", "frames.txt", "--record-keys", "missing/keys.txt", "lptrecv"},
                                     {{"frames.txt", frames}}, {{3.5, "\x1d"}});
  }
  EXPECT_EQ(run.status, 1);
  const size_t line = run.output.find("pcbench: cannot write");
  ASSERT_NE(line, std::string::npos) << run.output;
  const std::string said = run.output.substr(line, run.output.find('\n', line) - line);
  EXPECT_NE(said.find("missing/keys.txt: No such file or directory"), std::string::npos) << said;
  EXPECT_NE(said.find("/ports.log: File too large"), std::string::npos) << said;
}

// Runs `pcbench --batch ARGS` in `folder` with a tmpfs of `kib` KiB mounted
// on its folder `small`, in a mount namespace of its own (any user may make
// one where user namespaces are on); what was in `small` is copied to
// `seen`. Its exit status, or -1 when it could not run so.
int runOnSmallDisk(const fs::path& folder, int kib, const std::string& args) {
  fs::create_directories(folder / "small");
  fs::create_directories(folder / "seen");
  std::string script = "mount -t tmpfs -o size=" + std::to_string(kib) + "k tmpfs small || exit 99; " +
                       builtProgram("pcbench") + " --batch " + args +
                       " 2>stderr.txt </dev/null; s=$?; cp -a small/. seen/; exit $s";
  std::string command =
      "cd '" + folder.string() + "' && unshare --user --map-root-user --mount sh -c '" + script + "' 2>/dev/null";
  int status = std::system(command.c_str());
  bool ran = WIFEXITED(status) && WEXITSTATUS(status) != 99 && fs::exists(folder / "stderr.txt");
  return ran ? WEXITSTATUS(status) : -1;
}

TEST(Records, TheReadmeRecipeOnAFullDiskKeepsTheUsersChip) {
  fs::path folder = benchFolder({{"my-chip.txt", chipImage()}, {"esc.txt", "Esc"}});
  int status = runOnSmallDisk(folder, 4, "--eeprom my-chip.txt --keys esc.txt --out small/last-run cellprog");
  if (status < 0) GTEST_SKIP() << "cannot mount a tmpfs in a namespace of its own here";
  EXPECT_EQ(status, 1);
  std::string errors = readAll(folder / "stderr.txt");
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  EXPECT_NE(errors.find("No space left on device"), std::string::npos) << errors;
  // What is there is whole: a record that did not fit is not there at all.
  fs::path seen = folder / "seen" / "last-run";
  if (fs::exists(seen / "eeprom.txt")) {
    EXPECT_EQ(readAll(seen / "eeprom.txt"), chipImage());
  }
  if (fs::exists(seen / "program-1.json")) {
    EXPECT_EQ(nlohmann::json::parse(readAll(seen / "program-1.json"))["name"], "cellprog");
  }
  EXPECT_LT(namesIn(seen).size(), 5u);
  for (const std::string& name : namesIn(seen)) EXPECT_NE(name[0], '.') << name;
  EXPECT_EQ(readAll(folder / "my-chip.txt"), chipImage());
}

TEST(Records, ARecordReplacesAHardLinkAtItsNameInsteadOfWritingThroughIt) {
  fs::path folder = benchFolder({{"my-chip.txt", chipImage()}, {"keys.txt", kWriteCell9}});
  fs::create_directory(folder / "out");
  fs::create_hard_link(folder / "my-chip.txt", folder / "out" / "eeprom.txt");
  auto run = runBenchIn(folder, {"--eeprom", "my-chip.txt", "--keys", "keys.txt", "cellprog"});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(readAll(folder / "my-chip.txt"), chipImage());
  std::string saved = run.file("eeprom.txt");
  EXPECT_NE(saved.find("5a3c"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("0909"), std::string::npos) << saved;
}

TEST(Records, AnEarlierRunsRecordsAreRemovedAndNothingElse) {
  fs::path folder = benchFolder({{"out/keyboard-3.json", "\"q\""},
                                 {"out/program-2.json", "{}"},
                                 {"out/line-1-1.log", "0 1 1:1 2:1 41\n"},
                                 {"out/line-1-1.vcd", ""},
                                 {"out/eeprom.txt", chipImage()},
                                 {"out/keyboard-2.json", "{}"},
                                 {"out/.ports.log.pcbench-tmp", "cut sh"},
                                 {"out/notes.txt", "mine"},
                                 {"out/program-x.json", "mine too"}});
  // A key script with a record's name is an input of this run: it stays.
  auto run = runBenchIn(folder, {"--keys", "out/keyboard-3.json", testProgram("key_echo")});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(namesIn(folder / "out"), (std::vector<std::string>{"keyboard-3.json", "keyboard.json", "notes.txt",
                                                               "ports.log", "program-1.json", "program-x.json"}));
  EXPECT_EQ(run.file("notes.txt"), "mine");
}

// While a run writes into a folder, another run into it is refused in one
// line and touches nothing there; the first run's records are its own.
TEST(Records, OneRunAtATimeWritesIntoAFolder) {
  fs::path folder = benchFolder({{"slow.sh", "#!/bin/sh\nsleep 2\n"}, {"keys.txt", "\"q\""}});
  fs::permissions(folder / "slow.sh", fs::perms::owner_all);
  testsupport::StartedBench first = testsupport::startBenchIn(folder, {(folder / "slow.sh").string()});
  ASSERT_TRUE(testsupport::waitForFile(folder / "out" / ".pcbench.lock", 5));
  const std::vector<std::string> before = namesIn(folder / "out");
  auto second = runBenchIn(folder, {"--keys", "keys.txt", testProgram("key_echo")});
  EXPECT_EQ(second.status, 2);
  EXPECT_EQ(second.errors, "pcbench: another pcbench run writes into " + (folder / "out").string() +
                               ": wait for it to end or choose another --out folder\n");
  EXPECT_EQ(namesIn(folder / "out"), before);
  auto firstRun = testsupport::finishBench(first);
  EXPECT_EQ(firstRun.status, 0) << firstRun.errors;
  EXPECT_EQ(firstRun.program()["name"], (folder / "slow.sh").string());
}

struct OddEntry {
  const char* name;
  const char* entry;
  void (*make)(const fs::path&);
  const char* says;
  friend void PrintTo(const OddEntry& o, std::ostream* os) { *os << o.name; }
};

class RecordNameTaken : public testing::TestWithParam<OddEntry> {};

TEST_P(RecordNameTaken, IsRefusedBeforeAnyRecordIsTouched) {
  const OddEntry& odd = GetParam();
  fs::path folder = benchFolder({{"out/ports.log", "an earlier run's log\n"}, {"keys.txt", "\"q\""}});
  odd.make(folder / "out" / odd.entry);
  auto run = runBenchIn(folder, {"--keys", "keys.txt", testProgram("key_echo")});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
  EXPECT_NE(run.errors.find(std::string(odd.entry) + " is " + odd.says), std::string::npos) << run.errors;
  EXPECT_EQ(run.file("ports.log"), "an earlier run's log\n");
  EXPECT_FALSE(fs::is_regular_file(folder / "out" / "program-1.json"));
}

INSTANTIATE_TEST_SUITE_P(
    Entries, RecordNameTaken,
    testing::Values(OddEntry{"Fifo", "program-1.json", [](const fs::path& p) { mkfifo(p.c_str(), 0666); }, "a FIFO"},
                    OddEntry{"Folder", "keyboard.json", [](const fs::path& p) { fs::create_directory(p); }, "a folder"},
                    OddEntry{"Link", "signals.vcd", [](const fs::path& p) { fs::create_symlink("/dev/null", p); },
                             "a symbolic link"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Records, AChipRecordsOnlyWhenTheRunHasItInUse) {
  std::map<std::string, std::string> files = {{"chip.txt", chipImage()}, {"keys.txt", "\"q\""}};
  auto idle = runBench({"--keys", "keys.txt", testProgram("key_echo")}, files);
  ASSERT_EQ(idle.status, 0) << idle.errors;
  for (const char* name : {"eeprom.txt", "eeprom.log", "signals.vcd"})
    EXPECT_FALSE(fs::exists(idle.folder / "out" / name)) << name;

  auto given = runBench({"--eeprom", "chip.txt", "--keys", "keys.txt", testProgram("key_echo")}, files);
  ASSERT_EQ(given.status, 0) << given.errors;
  EXPECT_EQ(given.file("eeprom.txt"), chipImage());
  EXPECT_TRUE(fs::exists(given.folder / "out" / "signals.vcd"));

  auto driven = runBench({"--keys", "keys.txt", "cellprog"}, {{"keys.txt", "Esc"}});
  ASSERT_EQ(driven.status, 0) << driven.errors;
  EXPECT_NE(driven.file("eeprom.log").find("EWEN"), std::string::npos) << driven.file("eeprom.log");
}

TEST(Records, TheFrameSendersLinesAreInTheSignalTrace) {
  if (!testsupport::sigrokAvailable()) GTEST_SKIP() << "sigrok-cli is not installed";
  auto run = runBench({"--frames", "frames.txt", "--keys", "keys.txt", "lptrecv"},
                      {{"frames.txt", "a5 badparity:3c ff"}, {"keys.txt", "@0.01 0x20"}});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_FALSE(fs::exists(run.folder / "out" / "eeprom.txt"));
  // The data line at each rising clock edge: start, a5 from bit 0, odd
  // parity, stop; 3c with its parity wrong; the last frame is cut short by
  // the decoder, which shows an item when the next one begins.
  std::vector<std::string> bits = testsupport::sigrokDecode(
      (run.folder / "out" / "signals.vcd").string(), "parallel:clk=CLK:d0=DATA:clock_edge=rising", "parallel=items");
  std::string levels;
  for (const std::string& b : bits)
    if (b == "0" || b == "1") levels += b;
  EXPECT_EQ(levels.substr(0, 22), "0101001011100011110001") << levels;
}

}  // namespace
