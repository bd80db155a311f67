// pcrun: starts one of the suite's programs on this PC: on its own ports,
// with the BIOS COM table given on the command line in place of the
// firmware's, or with its ports mapped onto the kernel's drivers.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "command_line/option_reader.h"
#include "command_line/program_path.h"
#include "command_line/shown_text.h"
#include "machine/bios_com_text.h"
#include "machine/drivers/device_map.h"
#include "machine/raw/bios_com_table.h"

namespace {

// A raw string, so its line breaks are printed as they stand here. The help test looks for several
// fragments of it, one of them running across a break ("2 for" at a line's end, "bad input" on the
// next): rewrapping that paragraph fails the test.
constexpr const char* kHelp = R"(pcrun: runs a port-driving program on this PC.

usage: pcrun [--bios-com W1,W2,W3,W4] PROGRAM
       pcrun [--lpt1 DEV] [--com1 DEV] .. [--com4 DEV] [--keyboard DEV] PROGRAM

PROGRAM is cellprog, comchat, comwatch, lptrecv or kbdset, the one built
beside pcrun. An option's value follows it as the next word or after "="
(--com1=/dev/ttyUSB0).

On the raw ports (no device option) it needs root or CAP_SYS_RAWIO for its
ports, and gives up its privileges once they are open.

options for the raw ports:
  --bios-com W1,W2,W3,W4
               the BIOS COM table, hexadecimal (3f8,2f8,0,0), in place of
               the four words at physical 0x400: COM1 to COM4, 0 for none

device options: the program's ports mapped onto the kernel's drivers, with
no root needed. Each must map ports the program uses (cellprog: --lpt1;
lptrecv: --lpt1; comchat, comwatch: --com1 to --com4; kbdset: --keyboard),
checked before any device is opened; a port no option maps ends the
program at its first access with a line naming the option it needs.
Started as root, the program drops its privileges once the devices are
open.
  --lpt1 /dev/parportN
               0x378 (data) and 0x379 (status) through ppdev, claimed for the
               whole run (modprobe ppdev; the user needs the group lp; a port
               the printer driver lp holds is freed with rmmod lp)
  --com1 .. --com4 DEVICE
               the UART at 3f8, 2f8, 3e8 or 2e8 over a tty (/dev/ttyS0,
               /dev/ttyUSB0, a pseudo-terminal): divisor to speed, line
               control to data bits, parity and stop bits, DTR and RTS to the
               modem lines; a device that goes away is a dead line until it
               is back at DEVICE, then reopened with the UART's settings; the
               BIOS COM table lists these slots only (the user needs the
               tty's group, dialout for serial ports)
  --keyboard /dev/ttyN
               bytes written to 0x60 as the console's keyboard calls: F3 and
               its argument set the typematic delay and rate, ED and its
               argument the lights (needs CAP_SYS_TTY_CONFIG, so sudo; the
               program keeps that one capability)
  With any device option, reads of 0x64 show bit 1 once for each key typed
  on the program's terminal: a key ends lptrecv.

  --help       this text
  --version    pcrun's version

exit status: the program's own once it runs (Ctrl-] leaves with 130); 2 for
bad input: an unknown or faulty option, an unknown program or one that
cannot be started, a device option for a port the program does not use, a
set-user-ID program given a table or devices; 1 for what could not be done
with good input: a device missing, refused or busy, ports not granted
(no root), the program not executed.
)";

// Hands back the status it was given, so main can report and leave in one statement.
int fail(int status, const std::string& message) {
  platform::sayError("pcrun", message);
  return status;
}

// What readCommand hands to main. With help or version set the rest is unchecked and program may
// be empty, so main has to answer those two before it dereferences program.
struct Command {
  std::optional<std::string> biosCom;  // none: the firmware's table
  std::optional<std::string> program;
  platform::DeviceMap devices;
  bool help = false;
  bool version = false;
};

// Throws platform::UsageError with one line.
Command readCommand(int argc, char** argv) {
  using platform::shownText;
  Command c;
  // Builds the handler for one device option. It keeps a reference to the slot and the bare option
  // pointer, so both must outlive the rules. An empty slot is what marks an option as not yet
  // given; an empty path is therefore refused, or "--com1=" would pass for no option at all.
  auto device = [](std::string& slot, const char* option) {
    return [&slot, option](const std::string& path) {
      if (path.empty())
        throw platform::UsageError(std::string(option) + " needs a device" + platform::seeHelp("pcrun"));
      if (!slot.empty()) throw platform::UsageError(std::string(option) + " given twice");
      slot = path;
    };
  };
  // Filled completely before any rule is made: the handlers below keep c_str() pointers into these
  // strings, and a later push_back could move the strings and leave the pointers dangling.
  std::vector<std::string> comOptions;
  for (int com = 0; com < 4; ++com) comOptions.push_back(platform::comOption(com));
  // Each rule sets one of two handlers: the first for an option that takes a value, the second for
  // a plain flag.
  std::vector<platform::OptionRule> rules = {
      {"--help", nullptr, [&] { c.help = true; }},
      {"-h", nullptr, [&] { c.help = true; }},
      {"--version", nullptr, [&] { c.version = true; }},
      {"--bios-com", [&](const std::string& v) { c.biosCom = v; }, nullptr},
      {platform::kLpt1Option, device(c.devices.lpt1, platform::kLpt1Option), nullptr},
      {platform::kKeyboardOption, device(c.devices.keyboard, platform::kKeyboardOption), nullptr},
  };
  for (int com = 0; com < 4; ++com)
    rules.push_back({comOptions[com], device(c.devices.com[com], comOptions[com].c_str()), nullptr});
  platform::readCommandLine(argc, argv, "pcrun", rules, [&](const std::string& word) {
    // The word is whatever the user typed, so it goes through shownText before it enters the
    // message.
    if (c.program) throw platform::UsageError("one program at a time: " + shownText(word) + platform::seeHelp("pcrun"));
    c.program = word;
  });
  // Leaves before the checks below, so "pcrun --help" works without a program.
  if (c.help || c.version) return c;
  if (!c.program) throw platform::UsageError("no program given" + platform::seeHelp("pcrun"));
  // Tests whether the option was given, not whether it has text: "--bios-com=" counts as given
  // here and is then refused by the parser below.
  if (c.biosCom && !c.devices.empty())
    throw platform::UsageError("--bios-com is for the raw ports; with device options the table lists the --com slots");
  if (c.biosCom) {
    // The parsed words are dropped; the call serves only to refuse a faulty table here, such as
    // the three words of "3f8,2f8,0". main passes on the text itself.
    uint16_t words[4];
    std::string problem = platform::parseBiosComText(*c.biosCom, words);
    if (!problem.empty()) throw platform::UsageError(problem);
  }
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  Command command;
  try {
    command = readCommand(argc, argv);
  } catch (const platform::UsageError& e) {
    return fail(platform::kBadInput, e.what());
  }
  if (command.help) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (command.version) {
    // Joined by the compiler as adjacent literals, so PCSUITE_VERSION must be defined as a string
    // literal.
    std::puts("pcrun (pcsuite) " PCSUITE_VERSION);
    return 0;
  }

  std::string path;
  try {
    // NameOnly refuses a path: "/bin/true" is an unknown program here, even though the file may
    // exist.
    path =
        platform::resolveProgram(*command.program, platform::programDirectory(), platform::ProgramArgument::NameOnly);
  } catch (const std::exception& e) {
    return fail(platform::kBadInput, e.what());
  }
  // The environment survives execv. A value inherited from pcrun's caller would reach the program
  // as if --bios-com had been given, so it is cleared before the option's own text is set.
  unsetenv(platform::kHandedBiosComVariable);
  if (command.biosCom) setenv(platform::kHandedBiosComVariable, command.biosCom->c_str(), 1);
  platform::handDeviceMap(command.devices);
  // The program sees only its name as typed, as argv[0], and none of pcrun's options. execv needs
  // the closing null.
  char* const programArgv[] = {command.program->data(), nullptr};
  // On success this never returns: the program takes over pcrun's process, so the process id stays
  // the same and the exit status is the program's own. Everything handed over must be in place
  // before this call.
  execv(path.c_str(), programArgv);
  return fail(platform::kCouldNotRun, "cannot start " + path + ": " + std::strerror(errno));
}
