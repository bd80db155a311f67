/*
 * Has sigrok-cli decode a trace through a shell command line and returns the printed lines with
 * their leading label cut off. Error output is merged in, so a failed decode leaves its message
 * among the lines.
 */
#include "sigrok.h"

#include <cstdlib>
#include <sstream>

#include "shell_command.h"

namespace testsupport {

bool sigrokAvailable() { return std::system("sigrok-cli --version >/dev/null 2>&1") == 0; }

std::vector<std::string> sigrokDecode(const std::string& path, const std::string& decoders,
                                      const std::string& annotations) {
  std::string command = "sigrok-cli -I vcd -i '" + path + "' -P " + decoders + " -A " + annotations + " 2>&1";
  std::vector<std::string> lines;
  std::istringstream output(runCommand(command).output);
  for (std::string line; std::getline(output, line);) {
    // "uart-1: 41" becomes "41"; a line without the separator stays whole.
    size_t colon = line.find(": ");
    lines.push_back(colon == std::string::npos ? line : line.substr(colon + 2));
  }
  return lines;
}

}  // namespace testsupport
