// pcrun: starts one of the suite's programs on this PC: on its own ports,
// with the BIOS COM table given on the command line in place of the
// firmware's, or with its ports mapped onto the kernel's drivers.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "cli/program_path.h"
#include "machine/bios_com_table.h"
#include "machine/bios_com_text.h"
#include "machine/device_map.h"

namespace {

constexpr int kCannotStart = 1;

constexpr const char* kHelp = R"(pcrun: runs a port-driving program on this PC.

usage: pcrun [--bios-com W1,W2,W3,W4] PROGRAM
       pcrun [--lpt1 DEV] [--com1 DEV] .. [--com4 DEV] [--keyboard DEV] PROGRAM

PROGRAM is cellprog, comchat, comwatch, lptrecv or kbdset, the one built
beside pcrun.

On the raw ports (no device option) it needs root or CAP_SYS_RAWIO for its
ports, and gives up its privileges once they are open.

options for the raw ports:
  --bios-com W1,W2,W3,W4
               the BIOS COM table, hexadecimal (3f8,2f8,0,0), in place of
               the four words at physical 0x400: COM1 to COM4, 0 for none

device options: the program's ports mapped onto the kernel's drivers, with
no root needed; a port no option maps ends the program with a line naming
the option it needs. Started as root, the program drops its privileges
once the devices are open.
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

exit status: the program's own; 1 when it could not be started.
)";

int fail(const std::string& message) {
  std::fprintf(stderr, "pcrun: %s\n", message.c_str());
  return kCannotStart;
}

// The map's entry for a device option, or nullptr.
std::string* deviceOption(platform::DeviceMap& map, const std::string& arg) {
  if (arg == platform::kLpt1Option) return &map.lpt1;
  if (arg == platform::kKeyboardOption) return &map.keyboard;
  for (int com = 0; com < 4; ++com)
    if (arg == platform::comOption(com)) return &map.com[com];
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const char* biosCom = nullptr;
  const char* program = nullptr;
  platform::DeviceMap devices;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    } else if (arg == "--bios-com") {
      if (i + 1 >= argc) return fail("--bios-com needs a value (see pcrun --help)");
      biosCom = argv[++i];
    } else if (std::string* device = deviceOption(devices, arg)) {
      if (i + 1 >= argc || argv[i + 1][0] == '\0') return fail(arg + " needs a device (see pcrun --help)");
      if (!device->empty()) return fail(arg + " given twice");
      *device = argv[++i];
    } else if (arg.size() > 1 && arg[0] == '-') {
      return fail("unknown option " + arg + " (see pcrun --help)");
    } else if (program != nullptr) {
      return fail("one program at a time: " + arg + " (see pcrun --help)");
    } else {
      program = argv[i];
    }
  }
  if (program == nullptr) return fail("no program given (see pcrun --help)");
  if (biosCom != nullptr && !devices.empty())
    return fail("--bios-com is for the raw ports; with device options the table lists the --com slots");

  std::string path;
  try {
    path = bench::resolveProgram(program, bench::programDirectory(), bench::ProgramArgument::NameOnly);
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  unsetenv(platform::kHandedBiosComVariable);
  if (biosCom != nullptr) {
    uint16_t words[4];
    std::string problem = platform::parseBiosComText(biosCom, words);
    if (!problem.empty()) return fail(problem);
    setenv(platform::kHandedBiosComVariable, biosCom, 1);
  }
  platform::handDeviceMap(devices);
  char* const programArgv[] = {const_cast<char*>(program), nullptr};
  execv(path.c_str(), programArgv);
  return fail("cannot start " + path + ": " + std::strerror(errno));
}
