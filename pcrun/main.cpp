// pcrun: starts one of the suite's programs on this PC's own ports, with the
// BIOS COM table given on the command line in place of the firmware's.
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

namespace {

constexpr int kCannotStart = 1;

constexpr const char* kHelp = R"(pcrun: runs a port-driving program on this PC's own ports.

usage: pcrun [--bios-com W1,W2,W3,W4] PROGRAM

PROGRAM is cellprog, comchat, comwatch, lptrecv or kbdset, the one built
beside pcrun. It needs root or CAP_SYS_RAWIO for its ports, and gives up
its privileges once they are open.

options:
  --bios-com W1,W2,W3,W4
               the BIOS COM table, hexadecimal (3f8,2f8,0,0), in place of
               the four words at physical 0x400: COM1 to COM4, 0 for none
  --help       this text

exit status: the program's own; 1 when it could not be started.
)";

int fail(const std::string& message) {
  std::fprintf(stderr, "pcrun: %s\n", message.c_str());
  return kCannotStart;
}

}  // namespace

int main(int argc, char** argv) {
  const char* biosCom = nullptr;
  const char* program = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    } else if (arg == "--bios-com") {
      if (i + 1 >= argc) return fail("--bios-com needs a value (see pcrun --help)");
      biosCom = argv[++i];
    } else if (arg.size() > 1 && arg[0] == '-') {
      return fail("unknown option " + arg + " (see pcrun --help)");
    } else if (program != nullptr) {
      return fail("one program at a time: " + arg + " (see pcrun --help)");
    } else {
      program = argv[i];
    }
  }
  if (program == nullptr) return fail("no program given (see pcrun --help)");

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
  char* const programArgv[] = {const_cast<char*>(program), nullptr};
  execv(path.c_str(), programArgv);
  return fail("cannot start " + path + ": " + std::strerror(errno));
}
