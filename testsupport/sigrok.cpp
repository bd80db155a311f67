#include "sigrok.h"

#include <cstdio>
#include <cstdlib>

namespace testsupport {

bool sigrokAvailable() { return std::system("sigrok-cli --version >/dev/null 2>&1") == 0; }

std::vector<std::string> sigrokDecode(const std::string& path, const std::string& decoders,
                                      const std::string& annotations) {
  std::string command = "sigrok-cli -I vcd -i '" + path + "' -P " + decoders + " -A " + annotations + " 2>&1";
  std::vector<std::string> lines;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return lines;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) {
    std::string line = buffer;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    size_t colon = line.find(": ");
    lines.push_back(colon == std::string::npos ? line : line.substr(colon + 2));
  }
  pclose(pipe);
  return lines;
}

}  // namespace testsupport
