/*
 * Fills the four words from one of two sources. The environment variable wins whenever it is set,
 * even to an empty text, and a text that does not parse is an error with no fallback to physical
 * memory.
 */
#include "machine/raw/bios_com_table.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "machine/bios_com_text.h"

namespace platform {

namespace {

constexpr off_t kBiosComAddress = 0x400;
constexpr const char* kPhysicalMemory = "/dev/mem";

bool readPhysicalTable(uint16_t words[4], std::string& error) {
  uint8_t bytes[8];
  int fd = open(kPhysicalMemory, O_RDONLY | O_CLOEXEC);
  ssize_t got = fd < 0 ? -1 : pread(fd, bytes, sizeof bytes, kBiosComAddress);
  // Saved now because close may overwrite errno before the message is built.
  int problem = errno;
  if (fd >= 0) close(fd);
  if (got != static_cast<ssize_t>(sizeof bytes)) {
    error = std::string("cannot read the BIOS COM table at 0x400 from ") + kPhysicalMemory + " (" +
            (got < 0 ? std::strerror(problem) : "short read") + ")";
    return false;
  }
  // Low byte first: bytes F8 03 become 0x3F8.
  for (int i = 0; i < 4; ++i) words[i] = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  return true;
}

}  // namespace

bool readBiosComTable(uint16_t words[4], std::string& error) {
  const char* handed = std::getenv(kHandedBiosComVariable);
  if (handed == nullptr) return readPhysicalTable(words, error);
  std::string problem = parseBiosComText(handed, words);
  // `handed` points into the environment, so it is parsed before the variable goes.
  unsetenv(kHandedBiosComVariable);
  if (!problem.empty()) {
    error = std::string(kHandedBiosComVariable) + ": " + problem;
    return false;
  }
  return true;
}

}  // namespace platform
