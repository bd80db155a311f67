/*
 * Finds the executable for a program argument, either as a known name in the bench's own folder or
 * as a path taken as given.
 */
#include "cli/program_path.h"

#include <unistd.h>

#include <array>
#include <climits>
#include <stdexcept>

namespace bench {

namespace {
constexpr std::array<const char*, 5> kDeliverables = {"cellprog", "comchat", "comwatch", "lptrecv", "kbdset"};
}

std::string programDirectory() {
  char self[PATH_MAX];
  // readlink adds no terminating zero, so the string below is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return ".";
  std::string path(self, n);
  // Cuts at the last slash: /opt/bench/pcbench gives /opt/bench.
  return path.substr(0, path.rfind('/'));
}

std::string resolveProgram(const std::string& argument, const std::string& directory,
                           ProgramArgument accepted) {
  const bool pathsAllowed = accepted == ProgramArgument::NameOrPath;
  std::string path;
  // With NameOnly, an argument such as ./lptrecv goes to the name check and is refused as unknown.
  if (pathsAllowed && argument.find('/') != std::string::npos) {
    path = argument;
  } else {
    bool known = false;
    for (const char* name : kDeliverables) known = known || argument == name;
    if (!known)
      throw std::runtime_error("unknown program '" + argument + "': give cellprog, comchat, comwatch, lptrecv" +
                               (pathsAllowed ? ", kbdset or a path" : " or kbdset"));
    path = directory + "/" + argument;
  }
  // Checked now so that a program not yet built is reported before any start is attempted.
  if (access(path.c_str(), X_OK) != 0)
    throw std::runtime_error("cannot run '" + argument + "': " + path + " is not an executable file");
  return path;
}

}  // namespace bench
