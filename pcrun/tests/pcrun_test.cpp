// pcrun's command line: what it refuses, in one line, before any program runs.
// (Runs that start a program are the real-PC start tests, as an
// unprivileged user.)
#include <gtest/gtest.h>

#include "bench_harness.h"
#include "shell_command.h"

namespace {

// pcrun with `arguments`: what it printed on either output, and its status.
testsupport::CommandResult pcrun(const std::string& arguments) {
  // The arguments are shell text, so the quotes in the cases below are the shell's. Standard error
  // is folded into the captured output, and input comes from /dev/null so that nothing can wait
  // for a key.
  return testsupport::runCommand(testsupport::builtProgram("pcrun") + " " + arguments + " 2>&1 </dev/null");
}

// One refused command line. The name becomes part of the test's name, so it must be unique and
// made of letters and digits; says is a fragment of the expected message, not the whole of it.
struct BadCommand {
  const char* name;
  const char* arguments;
  const char* says;
  // Without this, googletest would print the struct as raw bytes when a case fails.
  friend void PrintTo(const BadCommand& b, std::ostream* os) { *os << b.name; }
};

class PcrunRefuses : public testing::TestWithParam<BadCommand> {};

TEST_P(PcrunRefuses, WithOneLineAndStatusTwo) {
  testsupport::CommandResult said = pcrun(GetParam().arguments);
  EXPECT_EQ(said.status, 2);
  // Counts line ends, so a message that spills onto a second line fails as surely as a missing
  // one.
  EXPECT_EQ(std::count(said.output.begin(), said.output.end(), '\n'), 1) << said.output;
  // rfind from position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(said.output.rfind("pcrun: ", 0), 0u) << said.output;
  EXPECT_NE(said.output.find(GetParam().says), std::string::npos) << said.output;
  // Nothing in the line can act on the terminal.
  EXPECT_TRUE(std::all_of(said.output.begin(), said.output.end() - 1, [](char c) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative and fail the
    // comparison. An escape byte, 0x1b, is below 0x20 and fails.
    return static_cast<unsigned char>(c) >= 0x20 && c != 0x7F;
  })) << said.output;
}

// All of these end in readCommand or resolveProgram, before the device map is handed on, so the
// device paths need not exist. In the control byte cases the argument holds a real escape byte,
// while the expected text has a backslash and "x1b" spelled out.
INSTANTIATE_TEST_SUITE_P(
    Commands, PcrunRefuses,
    testing::Values(
        BadCommand{"UnknownProgram", "notaprogram", "unknown program 'notaprogram'"},
        BadCommand{"PathInsteadOfAName", "--bios-com 3f8,0,0,0 /bin/true", "unknown program '/bin/true'"},
        BadCommand{"NoProgram", "--bios-com 3f8,0,0,0", "no program given"},
        BadCommand{"TwoPrograms", "comchat comwatch", "one program at a time"},
        BadCommand{"ThreeWords", "--bios-com 3f8,2f8,0 comchat", "four hexadecimal words"},
        BadCommand{"EmptyTableAfterEquals", "--bios-com= comchat", "four hexadecimal words"},
        BadCommand{"NotHexadecimal", "--bios-com 3f8,2f8,0,xyz comchat", "'xyz'"},
        BadCommand{"MissingValue", "comchat --bios-com", "--bios-com needs a value"},
        BadCommand{"UnknownOption", "--ppdev /dev/parport0 cellprog", "unknown option --ppdev (see pcrun --help)"},
        BadCommand{"NearMissOfAnOption", "--keybaord /dev/tty1 kbdset",
                   "unknown option --keybaord: did you mean --keyboard?"},
        BadCommand{"NearMissOfAProgram", "--lpt1=/dev/parport0 lptrcv",
                   "unknown program 'lptrcv': did you mean lptrecv?"},
        BadCommand{"ControlBytesInAProgram", "'\x1b[2Jx'", "unknown program '\\x1b[2Jx'"},
        BadCommand{"ControlBytesInAnOption", "'--\x1b[2J' comchat", "unknown option --\\x1b[2J"},
        BadCommand{"ValueOnAFlag", "--help=yes", "--help takes no value"},
        BadCommand{"EmptyDeviceAfterEquals", "--com1= comchat", "--com1 needs a device"},
        BadCommand{"DeviceMissing", "comchat --com2", "--com2 needs a value"},
        BadCommand{"OptionTwice", "--lpt1 /dev/parport0 --lpt1 /dev/parport1 cellprog", "--lpt1 given twice"},
        BadCommand{"TableAndDevices", "--bios-com 3f8,0,0,0 --com1 /dev/ttyS0 comchat",
                   "--bios-com is for the raw ports; with device options the table lists the --com slots"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Pcrun, SaysItsVersion) {
  testsupport::CommandResult said = pcrun("--version");
  EXPECT_EQ(said.status, 0);
  EXPECT_EQ(said.output.rfind("pcrun (pcsuite) ", 0), 0u) << said.output;
  // Replacing the 7 letters of "pcbench" leaves a line that must equal pcrun's, so both programs
  // are held to one version without naming it here.
  EXPECT_EQ(said.output,
            testsupport::runCommand(testsupport::builtProgram("pcbench") + " --version").output.replace(0, 7, "pcrun"));
}

TEST(Pcrun, HelpNamesTheOptionsAndThePrograms) {
  testsupport::CommandResult said = pcrun("--help");
  EXPECT_EQ(said.status, 0);
  for (const char* option : {"--bios-com W1,W2,W3,W4", "--lpt1 /dev/parportN", "--com1 .. --com4 DEVICE",
                             "--keyboard /dev/ttyN", "group lp", "dialout", "CAP_SYS_TTY_CONFIG"})
    EXPECT_NE(said.output.find(option), std::string::npos) << option;
  EXPECT_NE(said.output.find("cellprog, comchat, comwatch, lptrecv or kbdset"), std::string::npos);
  // Pins the line break inside the help text as well as the words.
  EXPECT_NE(said.output.find("2 for\nbad input"), std::string::npos) << said.output;
}

}  // namespace
