/*
 * Reads an input file whole through POSIX calls and reports each failure as a runtime_error naming
 * the path. The size is counted while reading, because a device or pipe does not tell its length
 * beforehand.
 */
#include "run_plan/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>

namespace bench {

namespace {

[[noreturn]] void cannotRead(const std::string& path, const std::string& why) {
  throw std::runtime_error("cannot read " + path + ": " + why);
}

// A relative path that names nothing: where it was looked for.
std::string whereLooked(const std::string& path) {
  char folder[PATH_MAX];
  if (path.starts_with('/') || getcwd(folder, sizeof folder) == nullptr) return "";
  return " (looked for " + std::string(folder) + "/" + path + ")";
}

}  // namespace

std::string readFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // errno is copied first, since the calls that build the message may change it.
    int error = errno;
    cannotRead(path, std::strerror(error) + (error == ENOENT ? whereLooked(path) : ""));
  }
  struct stat st;
  // Opening a folder read-only succeeds, so it has to be caught here to get a clear message.
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    cannotRead(path, "it is a folder, not a file");
  }
  std::string text;
  char chunk[1 << 16];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int error = errno;
      close(fd);
      cannotRead(path, std::strerror(error));
    }
    if (n == 0) break;
    // Tested before appending, so `text` never grows past the limit; a file of exactly 1 MiB is
    // still accepted.
    if (text.size() + static_cast<size_t>(n) > kLargestInputFile) {
      close(fd);
      cannotRead(path, "it is larger than " + std::to_string(kLargestInputFile >> 20) +
                           " MiB, the most the bench reads from a script or image");
    }
    text.append(chunk, static_cast<size_t>(n));
  }
  close(fd);
  return text;
}

}  // namespace bench
