// The bench's own contract: how runs end, script and usage errors,
// determinism, and what a misbehaving program does to a run.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "bench_harness.h"

namespace {

using testsupport::builtProgram;
using testsupport::testProgram;
using testsupport::runBench;

// key_echo prints the codes it reads as decimal numbers and returns once it has read q; a script
// without q leaves it waiting, as a test below shows.
TEST(BenchRun, KeysReachTheProgramWithTheCodesOfAPcKeyboard) {
  auto run = runBench({"--keys", "keys.txt", testProgram("key_echo")},
                      {{"keys.txt", "\"Aб\" Enter Esc Backspace Up F1 F12 0x00 # comment\n\"q\"\n"}});
  ASSERT_EQ(run.status, 0) << run.errors;
  auto program = run.program();
  EXPECT_EQ(program["how"], "return");
  EXPECT_EQ(program["status"], 0);
  // б is 0xA1, 161. Up, F1 and F12 each give a zero and then their scan code, 0x48, 0x3B and 0x86.
  // The lone 0 before 113 is the raw code 0x00 and not half of a pair.
  EXPECT_EQ(program["screen"][0], "65 161 13 27 8 0 72 0 59 0 134 0 113");
}

TEST(BenchRun, TimedKeysArriveAtTheirVirtualTime) {
  auto run = runBench({"--keys", "keys.txt", testProgram("key_echo")}, {{"keys.txt", "@2.5 \"q\""}});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_DOUBLE_EQ(run.program()["time"].get<double>(), 2.5);
}

// The script holds no q, so key_echo asks for a third key. The bench ends the run there, and the
// record keeps the two codes already on the screen.
TEST(BenchRun, AWaitForAKeyThatNeverComesEndsTheRun) {
  auto run = runBench({"--keys", "keys.txt", testProgram("key_echo")}, {{"keys.txt", "\"ab\""}});
  ASSERT_EQ(run.status, 0) << run.errors;
  auto program = run.program();
  EXPECT_EQ(program["how"], "stopped");
  EXPECT_EQ(program["why"], "waiting for a key that will never come");
  EXPECT_EQ(program["screen"][0], "97 98");
}

TEST(BenchRun, TheTimeLimitStopsAPollingProgramAtThatTime) {
  // With a limit given, the poller runs up to it. The same program without --until is stopped for
  // input that will never come, as a test below checks, so the option decides which reason is
  // recorded.
  auto run = runBench({"--until", "60", testProgram("idle_poller")}, {}, true);
  ASSERT_EQ(run.status, 0) << run.errors;
  auto program = run.program();
  EXPECT_EQ(program["how"], "stopped");
  EXPECT_EQ(program["why"], "time limit");
  EXPECT_DOUBLE_EQ(program["time"].get<double>(), 60.0);
}

// cellprog reads the data port back before each write to it, and the write
// carries that read: a time limit between the two keeps the read alone.
TEST(BenchRun, TheTimeLimitBetweenAReadAndTheWriteAfterItKeepsTheRead) {
  // Each log line is the time in microseconds, the program number, the direction, the port and the
  // value, the last two in hexadecimal.
  const std::vector<std::string> before = {"0 1 out 378 18", "1 1 in 378 18", "2 1 out 378 19", "10003 1 in 378 19"};
  // The limit itself is outside the run: the write happens at 10004 us, so a limit of 0.010004 s
  // drops it and one of 0.010005 s, a microsecond later, keeps it. The read at 10003 us is in both
  // logs.
  for (const char* until : {"0.010004", "0.010005"}) {
    auto run = runBench({"--until", until, "cellprog"}, {}, true);
    ASSERT_EQ(run.status, 0) << run.errors;
    std::vector<std::string> expected = before;
    if (std::string(until) == "0.010005") expected.push_back("10004 1 out 378 1b");
    EXPECT_EQ(run.portLog(), expected) << until;
  }
}

TEST(BenchRun, APollOfInputsThatCannotChangeEndsTheRun) {
  auto run = runBench({testProgram("idle_poller")});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.program()["how"], "stopped");
  EXPECT_EQ(run.program()["why"], "waiting for input that will never come");
}

TEST(BenchRun, ACrashIsReportedAndWhatCameBeforeItKept) {
  auto run = runBench({testProgram("crasher")});
  ASSERT_EQ(run.status, 0) << run.errors;
  auto program = run.program();
  EXPECT_EQ(program["how"], "signal");
  // A program ended by a signal gets 128 plus the signal number, as a shell reports it; 11 is
  // SIGSEGV on Linux.
  EXPECT_EQ(program["status"], 128 + 11);
  EXPECT_EQ(program["screen"][0], "about to crash");
  // This is 5001 us: the end time is the program's own clock at the crash, not the time of its
  // last port access, which the log puts at 0.
  EXPECT_DOUBLE_EQ(program["time"].get<double>(), 0.005001);
  EXPECT_EQ(run.portLog(), std::vector<std::string>{"0 1 out 80 12"});
}

TEST(BenchRun, AProgramHungOutsideThePlatformIsStoppedByTheWatchdog) {
  // hanger makes one port write and then spins without calling the platform, so its virtual clock
  // stands still and the watchdog has to end it. The value 1 keeps the test short.
  auto run = runBench({"--watchdog", "1", testProgram("hanger")});
  ASSERT_EQ(run.status, 0) << run.errors;
  auto program = run.program();
  EXPECT_EQ(program["how"], "stopped");
  EXPECT_NE(program["why"].get<std::string>().find("no virtual progress"), std::string::npos);
  EXPECT_EQ(run.portLog(), std::vector<std::string>{"0 1 out 80 34"});
}

TEST(BenchRun, AProgramFloodingTheChannelIsStopped) {
  auto run = runBench({testProgram("flooder")});
  ASSERT_EQ(run.status, 0) << run.errors;
  auto program = run.program();
  EXPECT_EQ(program["how"], "stopped");
  EXPECT_EQ(program["why"], "flooded the bench channel");
  EXPECT_EQ(run.portLog(), std::vector<std::string>{"0 1 out 80 56"});
}

// A record the bench does not take from a program stops it, after what it
// did before: with and without a port log, whose making the trace feeds.
TEST(BenchRun, AProgramForgingARecordIsStopped) {
  // The first string is written to forge.txt and tells forger which record to forge; the second is
  // the reason the bench must give after its common prefix.
  const std::pair<const char*, const char*> cases[] = {
      {"bench-own", "an unknown request"},
      {"too-many-reads", "a trace of more reads than it keeps"},
      {"repeat-of-nothing", "a trace that repeats what it does not have"},
      {"jump-over-nothing", "a jump over rounds it cannot have"},
  };
  for (auto [forged, why] : cases)
    for (bool records : {true, false}) {
      auto run = runBench({testProgram("forger")}, {{"forge.txt", forged}}, records);
      ASSERT_EQ(run.status, 0) << forged << ": " << run.errors;
      std::string stopped = std::string("broke the bench channel: ") + why;
      if (!records) {
        // Without records there is no program record or port log to read, so the reason is looked
        // for in what the bench printed, on either stream, and the checks below are skipped.
        EXPECT_NE((run.output + run.errors).find(stopped), std::string::npos) << run.output << run.errors;
        continue;
      }
      auto program = run.program();
      EXPECT_EQ(program["how"], "stopped") << forged;
      EXPECT_EQ(program["why"], stopped) << forged;
      EXPECT_EQ(run.portLog(), std::vector<std::string>{"0 1 out 80 42"}) << forged;
    }
}

TEST(BenchRun, TheSameRunTwiceGivesTheSameRecords) {
  std::map<std::string, std::string> files = {
      {"frames.txt", "a5 07 badparity:3c high=3us low=7us 00 bits:1101 badstop:81 pause=1ms ff"},
      {"keys.txt", "@0.01 0x20"}};
  std::vector<std::string> args = {"--frames", "frames.txt", "--keys", "keys.txt", "lptrecv"};
  auto first = runBench(args, files);
  auto second = runBench(args, files);
  ASSERT_EQ(first.status, 0) << first.errors;
  // The files are compared whole, as text, so a record must hold nothing that differs between
  // runs, such as a wall clock time or the name of a temporary folder.
  EXPECT_EQ(first.file("program-1.json"), second.file("program-1.json"));
  EXPECT_EQ(first.file("ports.log"), second.file("ports.log"));
  // Two empty logs would be equal as well; this makes sure that there was something to compare.
  EXPECT_GT(first.portLog().size(), 100u);
}

// Two terminals at 115200 chatting: how far each has come when the other
// asks varies from run to run (five at once here), the port log does not.
TEST(BenchRun, TwoChattingTerminalsGiveTheSamePortLogEveryRun) {
  std::map<std::string, std::string> files = {
      {"one.txt", "\"1\" Enter \"1\" Enter @2 \"Hello from one\" Enter @9 \"again\" Enter"},
      {"two.txt", "\"1\" Enter \"1\" Enter @4 \"Hi from two\" Enter @12 \"bye\" Enter"}};
  // clang-format off
  std::vector<std::string> args = {"--until", "20", "--keys", "1:one.txt", "--keys", "2:two.txt",
                                   "--line", "1:1-2:1", "comchat", "comchat"};
  // clang-format on
  std::vector<std::future<testsupport::BenchRun>> runs;
  // std::launch::async gives each run a thread of its own; with the default policy the runs could
  // be deferred and follow one another. The lambda refers to args and files, which outlive the
  // runs even when an assertion returns early: a future from std::async waits in its destructor,
  // and the vector of futures is destroyed before them.
  for (int run = 0; run < 5; ++run)
    runs.push_back(std::async(std::launch::async, [&] { return runBench(args, files); }));
  auto first = runs[0].get();
  ASSERT_EQ(first.status, 0) << first.errors;
  // A repeats line stands for rounds of reads. Program 2 must have at least one, or the comparison
  // below would not cover polling that is folded this way.
  EXPECT_NE(first.file("ports.log").find(" 2 repeats "), std::string::npos);
  for (int run = 1; run < 5; ++run)
    EXPECT_EQ(runs[run].get().file("ports.log"), first.file("ports.log")) << "run " << run;
}

// Without --out a scripted run prints a line per program: how it ended, and
// what it left its devices with (the values worked out from the bytes the
// programs send: kbdset's F3 64 is 1000 ms and a 50 ms period, ED 01 the
// Scroll Lock light).
TEST(BenchRun, EndLinesSayWhatEachProgramLeftBehind) {
  // In the chat scripts it is the x, a second after Esc, that ends comchat: the end times below
  // are 4 and 6 s, those of the x keys. The answer 5, where the test above types 1, opens the port
  // at 9600 instead of 115200.
  const std::map<std::string, std::string> files = {{"esc.txt", "@4 Esc"},
                                                    {"frames.txt", "a5 badparity:3c 5a"},
                                                    {"k1.txt", "\"1\" Enter \"5\" Enter @1 \"hi\" @3 Esc @4 \"x\""},
                                                    {"k2.txt", "\"1\" Enter \"5\" Enter @5 Esc @6 \"x\""}};
  // A period of 50 ms gives 1000 / 50 = 20.0 cps. All three frames count as sent, and the one with
  // bad parity is the one injected error. The two letters of hi are 2 sent on one side and 2
  // received on the other.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--keys=esc.txt", "kbdset"},
       "[kbdset ended: return, at 4.000004 s; keyboard delay 1000 ms, rate 20.0 cps, lights Scroll]\n"},
      {{"--frames", "frames.txt", "--until", "2", "lptrecv"},
       "[lptrecv ended: stopped, time limit, at 2.000000 s; frames sent 3 of 3, errors injected 1 of 1]\n"},
      {{"--line", "1:1-2:1", "--keys", "1:k1.txt", "--keys", "2:k2.txt", "comchat", "comchat"},
       "[comchat ended: exit, at 4.000000 s; COM1 9600 8N1, sent 2, received 0, 0 overruns]\n"
       "[comchat ended: exit, at 6.000000 s; COM1 9600 8N1, sent 0, received 2, 0 overruns]\n"},
  };
  for (const auto& [args, says] : cases) {
    auto run = runBench(args, files, false);
    EXPECT_EQ(run.status, 0) << run.errors;
    // The whole output is compared, so nothing but one line per program, in program order, may be
    // printed.
    EXPECT_EQ(run.output, says);
  }
}

// One command line the bench must refuse, with the files it finds in its folder and a piece of the
// message it must give.
struct BadInput {
  const char* name;
  // Some numbers would pass if they wrapped: 4294967298 is 2^32 + 2 and would become program 2 in
  // a 32-bit int, which exists in that case because two programs are given. 4294967297 would
  // become 1 in the same way.
  std::vector<std::string> args;
  // File name to content. A name with a slash, such as sub/x, also makes a folder, which gives a
  // case a folder where a program is expected. HugeKeys holds 3 << 19 = 1'572'864 blanks, 1.5 MiB,
  // past the limit of 1 MiB.
  std::map<std::string, std::string> files;
  // Looked for anywhere in the message, so a case need not spell out the rest. The port cases name
  // a port two devices would share: a UART takes eight ports, so one at 5c reaches 63 and covers
  // 60, and one at 3f8 reaches 3ff and covers 3fc.
  const char* says;
  std::vector<std::string> executables = {};  // files of `files` given run bits
  // GoogleTest finds this by argument-dependent lookup and shows the case by its name; otherwise
  // it would print the bytes of the struct.
  friend void PrintTo(const BadInput& b, std::ostream* os) { *os << b.name; }
};

class BenchRefuses : public testing::TestWithParam<BadInput> {};

TEST_P(BenchRefuses, WithOneClearLineAndNothingRun) {
  const BadInput& bad = GetParam();
  // The folder is made apart from the run, because the run bits have to be set on its files before
  // the bench looks at them.
  std::filesystem::path folder = testsupport::benchFolder(bad.files);
  for (const std::string& name : bad.executables)
    std::filesystem::permissions(folder / name, std::filesystem::perms::owner_all);
  auto run = testsupport::runBenchIn(folder, bad.args, false);
  // A refused command line or script ends the bench with 2; a run whose program crashed or was
  // stopped still ends with 0.
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
  EXPECT_NE(run.errors.find(bad.says), std::string::npos) << run.errors;
  // A bad script has to be found before program 1 gets a record, also in the case that passes
  // --out out itself.
  EXPECT_FALSE(std::filesystem::exists(run.folder / "out" / "program-1.json"));
  // Nothing in the line can act on the terminal, and it stays short.
  EXPECT_TRUE(std::all_of(run.errors.begin(), run.errors.end() - 1, [](char c) {
    // char may be signed, and a byte of 0x80 or more would then be negative and fail the
    // comparison; the cast lets UTF-8 text through. 0x7F is the delete character. The final
    // newline is left out of the range.
    return static_cast<unsigned char>(c) >= 0x20 && c != 0x7F;
  })) << run.errors;
  // LongToken puts 100000 letters in one token, which the message has to cut short to stay under
  // this.
  EXPECT_LT(run.errors.size(), 300u);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    BadInputs, BenchRefuses,
    testing::Values(
        BadInput{"KeyScriptToken", {"--out", "out", "--keys", "k.txt", "lptrecv"}, {{"k.txt", "\"a\"\n Entr"}}, "k.txt:2: Entr"},
        BadInput{"KeyScriptString", {"--keys", "k.txt", "lptrecv"}, {{"k.txt", "\"abc"}}, "k.txt:1"},
        BadInput{"FrameScript", {"--frames", "f.txt", "lptrecv"}, {{"f.txt", "a5\nzz"}}, "f.txt:2: zz"},
        BadInput{"MissingFile", {"--keys", "nowhere.txt", "lptrecv"}, {}, "pcbench: cannot read nowhere.txt: "},
        BadInput{"MissingFileSaysWhereItWasLookedFor", {"--keys=demo/keys.txt", "lptrecv"}, {},
                 "cannot read demo/keys.txt: No such file or directory (looked for /"},
        BadInput{"NearMissOfAnOption", {"--eprom=c.txt", "cellprog"}, {}, "unknown option --eprom: did you mean --eeprom?"},
        BadInput{"StartOfAnOption", {"--key", "k.txt", "cellprog"}, {}, "unknown option --key: did you mean --keys?"},
        BadInput{"NearMissOfAProgram", {"celprog"}, {}, "unknown program 'celprog': did you mean cellprog?"},
        BadInput{"ValueOnAFlag", {"--batch=1", "lptrecv"}, {}, "--batch takes no value (see pcbench --help)"},
        BadInput{"ValueAfterEqualsChecked", {"--until=-1", "lptrecv"}, {}, "--until: not a decimal number: -1"},
        BadInput{"MissingChipImage", {"--eeprom", "nowhere.txt", "cellprog"}, {}, "pcbench: cannot read nowhere.txt: "},
        BadInput{"UnknownProgram", {"notaprogram"}, {}, "unknown program 'notaprogram'"},
        BadInput{"OutIsAFile", {"--out", "taken", "lptrecv"}, {{"taken", "x"}}, "output folder"},
        BadInput{"UnknownOption", {"--frobnicate", "lptrecv"}, {}, "unknown option --frobnicate"},
        BadInput{"KeysForAProgramNotGiven", {"--keys", "2:k.txt", "lptrecv"}, {{"k.txt", ""}},
                 "--keys 2:k.txt names program 2, but only 1 program was given"},
        BadInput{"FramesForAProgramNotGiven", {"--frames", "3:f.txt", "lptrecv", "lptrecv"}, {{"f.txt", ""}},
                 "--frames 3:f.txt names program 3, but only 2 programs were given"},
        BadInput{"ChipForAProgramNotGiven", {"--eeprom", "2:c.txt", "cellprog"}, {{"c.txt", ""}},
                 "--eeprom 2:c.txt names program 2"},
        BadInput{"LineToAProgramNotGiven", {"--line", "1:1-2:1", "comchat"}, {},
                 "--line 1:1-2:1 names program 2, but only 1 program was given"},
        BadInput{"PeerOnAProgramNotGiven", {"--peer", "2:1:p.txt", "comchat"}, {{"p.txt", ""}},
                 "--peer 2:1:p.txt names program 2"},
        BadInput{"CutOnAProgramNotGiven", {"--cut", "2:1@1-2", "--line", "1:1-1:2", "comchat"}, {},
                 "--cut 2:1 names program 2"},
        BadInput{"ProgramNumberPastAnInt", {"--keys", "4294967298:k.txt", "lptrecv", "lptrecv"}, {{"k.txt", ""}},
                 "--keys: not a program number"},
        BadInput{"PortProgramPastAnInt", {"--line", "4294967297:1-2:1", "lptrecv", "lptrecv"}, {},
                 "--line wants PROGRAM:COM"},
        BadInput{"ProgramIsAFolder", {"./sub"}, {{"sub/x", ""}}, "cannot run './sub': it is a folder"},
        BadInput{"ProgramIsNotAnExecutable", {"./notes"}, {{"notes", "hello\n"}}, "neither an ELF", {"notes"}},
        BadInput{"ProgramIsEmpty", {"./empty"}, {{"empty", ""}}, "it is empty", {"empty"}},
        BadInput{"ProgramsInterpreterIsMissing", {"./script"}, {{"script", "#!/nowhere/sh\nexit 0\n"}},
                 "its interpreter /nowhere/sh cannot run", {"script"}},
        BadInput{"KeysIsAFolder", {"--keys", ".", "lptrecv"}, {}, "cannot read .: it is a folder"},
        BadInput{"FramesIsAFolder", {"--frames", ".", "lptrecv"}, {}, "cannot read .: it is a folder"},
        BadInput{"PeerSetUpAfterAByte", {"--peer", "1:1:p.txt", "comwatch"}, {{"p.txt", "\"a\"\n@setup"}},
                 "p.txt:2: @setup: @setup comes once, before every byte and @SECONDS"},
        BadInput{"PeerIsAFolder", {"--peer", "1:1:.", "comwatch"}, {}, "cannot read .: it is a folder"},
        BadInput{"EndlessKeys", {"--keys", "/dev/zero", "lptrecv"}, {}, "larger than 1 MiB"},
        BadInput{"HugeKeys", {"--keys", "k.txt", "lptrecv"}, {{"k.txt", std::string(3 << 19, ' ') + "Esc"}},
                 "larger than 1 MiB"},
        BadInput{"UartOnThePrinterPort", {"--bios-com", "3f8,378,0,0", "comwatch"}, {},
                 "COM2 at 378 would share port 378"},
        BadInput{"UartOnTheKeyboardController", {"--bios-com", "5c,0,0,0", "comwatch"}, {}, "share port 60"},
        BadInput{"UartOnTheInterruptController", {"--bios-com", "20,0,0,0", "comwatch"}, {},
                 "COM1 at 20 would share port 21"},
        BadInput{"TwoUartsAtOneBase", {"--bios-com", "3f8,3f8,0,0", "comwatch"}, {},
                 "COM2 at 3f8 would share port 3f8"},
        BadInput{"OverlappingUarts", {"--bios-com", "3f8,3fc,0,0", "comwatch"}, {},
                 "COM2 at 3fc would share port 3fc"},
        BadInput{"TerminalControlInAToken", {"--keys", "k.txt", "lptrecv"},
                 {{"k.txt", "\x1b]0;title\x07\x1b[2J"}}, "k.txt:1: \\x1b]0;title\\x07\\x1b[2J: unknown key name"},
        BadInput{"LongToken", {"--keys", "k.txt", "lptrecv"}, {{"k.txt", std::string(100000, 'x')}},
                 "xxx...: unknown"},
        BadInput{"TerminalControlInAnOption", {"--until", "\x1b[2J", "lptrecv"}, {}, "--until: not a decimal number: \\x1b[2J"},
        BadInput{"UntilWithAnExponent", {"--until", "1e3", "lptrecv"}, {}, "--until: not a decimal number: 1e3"},
        BadInput{"UntilFinerThanANanosecond", {"--until", "0.0000000001", "lptrecv"}, {},
                 "--until: finer than a nanosecond: 0.0000000001"},
        BadInput{"WatchdogTooLarge", {"--watchdog", "99999999999999", "lptrecv"}, {}, "--watchdog: too large: 99999999999999"},
        BadInput{"UntilZero", {"--until", "0", "lptrecv"}, {}, "--until wants a positive number of seconds: 0"},
        BadInput{"PtyWithoutPort", {"--pty", "1", "comwatch"}, {}, "--pty wants PROGRAM:COM"},
        BadInput{"PtyWithAnEmptyPath", {"--pty", "1:1=", "comwatch"}, {}, "--pty wants N:K or N:K=PATH"},
        BadInput{"PtyWithAColon", {"--pty", "1:1:x", "comwatch"}, {}, "--pty wants N:K or N:K=PATH"},
        BadInput{"PtyOnAProgramNotGiven", {"--pty", "2:1", "comwatch"}, {}, "--pty 2:1 names program 2"},
        BadInput{"PtyOnAPortWithoutUart", {"--pty", "1:3", "comwatch"}, {}, "program 1 has no COM3 (see --bios-com)"},
        BadInput{"PtyTwiceOnAPort", {"--pty", "1:1", "--pty", "1:1", "comwatch"}, {}, "COM1 of program 1 is wired twice"},
        BadInput{"PtyOnALinedPort", {"--line", "1:1-2:1", "--pty", "2:1", "comwatch", "comwatch"}, {},
                 "COM1 of program 2 is wired twice"},
        BadInput{"PtyOnAPeeredPort", {"--peer", "1:2:p.txt", "--pty", "1:2", "comwatch"}, {{"p.txt", ""}},
                 "COM2 of program 1 is wired twice"},
        BadInput{"PtyLinkInAMissingFolder", {"--pty", "1:1=nowhere/com1", "comwatch"}, {},
                 "--pty 1:1: cannot use its folder: No such file or directory (nowhere/com1)"},
        BadInput{"PtyLinkOverAFile", {"--pty", "1:1=taken", "comwatch"}, {{"taken", "x"}},
                 "--pty 1:1: the path exists and is not a link an earlier run left"},
        BadInput{"PtyLinkTwice", {"--pty", "1:1=com", "--pty", "1:2=com", "comwatch"}, {},
                 "--pty names one link for two ports: com"},
        BadInput{"CutOnAnUnwiredPort", {"--cut", "1:1@1-2", "comchat"}, {},
                 "--cut 1:1: no line, peer or pseudo-terminal is wired to that port"},
        BadInput{"PtyInAScriptedRun", {"--pty", "1:1", "comwatch"}, {}, "--pty needs an interactive run"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
