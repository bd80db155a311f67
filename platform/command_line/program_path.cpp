/*
 * Turns a program argument into a path and checks it before anyone tries to start it.
 * resolveProgram chooses between a given path and a known name in the directory, then
 * whyNotRunnable inspects the file, calling itself for a script's interpreter. An empty reason
 * means runnable; any other text becomes the end of the thrown message.
 */
#include "command_line/program_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>

#include "command_line/near_miss.h"
#include "command_line/shown_text.h"

namespace platform {

namespace {

constexpr std::array<std::string_view, 5> kDeliverables = {"cellprog", "comchat", "comwatch", "lptrecv", "kbdset"};

// Why the kernel would not start `path`, or empty when it would: an
// executable regular file holding an ELF image or a script whose "#!"
// interpreter is such a file.
std::string whyNotRunnable(const std::string& path, int depth = 0) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return "it is a folder";
  if (!S_ISREG(st.st_mode)) return "it is not a regular file";
  if (access(path.c_str(), X_OK) != 0) return "it is not executable";
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  char head[PATH_MAX + 2] = {};
  // One byte is held back, and the count n, not a terminator, bounds what is examined below.
  ssize_t n = read(fd, head, sizeof head - 1);
  close(fd);
  // The literal is split because "\x7fE" would take the E as another hex digit.
  if (n >= 4 && std::memcmp(head,
                            "\x7f"
                            "ELF",
                            4) == 0)
    return "";
  // The depth limit ends the recursion when a script names itself, directly or in a circle, as its
  // interpreter.
  if (n >= 2 && head[0] == '#' && head[1] == '!' && depth < 4) {
    std::string line(head + 2, static_cast<size_t>(n - 2));
    line = line.substr(0, line.find('\n'));
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) return "its #! line names no interpreter";
    // Only the interpreter's path is kept, not its argument: "#! /bin/sh -e" gives "/bin/sh".
    // Without a blank after it, the count is oversized and substr stops at the end of the line.
    std::string interpreter = line.substr(start, line.find_first_of(" \t", start) - start);
    std::string why = whyNotRunnable(interpreter, depth + 1);
    return why.empty() ? "" : "its interpreter " + shownText(interpreter, 4096) + " cannot run: " + why;
  }
  return n == 0 ? "it is empty" : "it is neither an ELF executable nor a #! script";
}

}  // namespace

std::string programDirectory() {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return ".";
  // readlink writes no terminator, so n sets the length. For an executable in the root folder the
  // result is empty, and the slash resolveProgram adds still makes a right path.
  std::string path(self, n);
  return path.substr(0, path.rfind('/'));
}

std::string resolveProgram(const std::string& argument, const std::string& directory, ProgramArgument accepted) {
  const bool pathsAllowed = accepted == ProgramArgument::NameOrPath;
  std::string path;
  // With NameOnly an argument containing a slash goes to the name lookup and is refused there.
  if (pathsAllowed && argument.find('/') != std::string::npos) {
    path = argument;
  } else {
    if (std::find(kDeliverables.begin(), kDeliverables.end(), argument) == kDeliverables.end()) {
      std::string meant = nearMiss(argument, {kDeliverables.begin(), kDeliverables.end()});
      throw std::runtime_error(
          "unknown program '" + shownText(argument) + "': " + (meant.empty() ? "" : "did you mean " + meant + "? ") +
          "give cellprog, comchat, comwatch, lptrecv" + (pathsAllowed ? ", kbdset or a path" : " or kbdset"));
    }
    path = directory + "/" + argument;
  }
  // The resolved path is added in brackets only when it differs from what the user typed.
  if (std::string why = whyNotRunnable(path); !why.empty())
    throw std::runtime_error("cannot run '" + shownText(argument, 4096) + "'" +
                             (path == argument ? "" : " (" + shownText(path, 4096) + ")") + ": " + why);
  return path;
}

}  // namespace platform
