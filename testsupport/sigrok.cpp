/*
 * Has sigrok-cli decode a trace, and rewrites the EEPROM log in the same wording, so that a test
 * can compare the two lists line by line.
 */
#include "sigrok.h"

#include <cstdlib>
#include <sstream>

#include "shell_command.h"

namespace testsupport {

bool sigrokAvailable() { return std::system("sigrok-cli --version >/dev/null 2>&1") == 0; }

std::vector<std::string> sigrokDecode(const std::string& path, const std::string& decoders,
                                      const std::string& annotations) {
  // The path stands in single quotes and so must not contain one. Error messages join the output
  // and come back as lines.
  std::string command = "SIGROKDECODE_DIR='" SUITE_SIGROK_DECODERS_DIR "' sigrok-cli -I vcd -i '" + path + "' -P " +
                        decoders + " -A " + annotations + " 2>&1";
  std::vector<std::string> lines;
  std::istringstream output(runCommand(command).output);
  for (std::string line; std::getline(output, line);) {
    // Only the first ": " is cut at, so "x-1: Ignored: writing disabled" keeps "Ignored: writing
    // disabled".
    size_t colon = line.find(": ");
    lines.push_back(colon == std::string::npos ? line : line.substr(colon + 2));
  }
  return lines;
}

std::vector<std::string> eepromLogAsDecoded(const std::string& log) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string time, name, address, data, outcome, reason;
    fields >> time >> name >> address >> data >> outcome >> reason;
    if (name == "TIMING") continue;
    for (const std::string& field : {address, data})
      if (field != "-") name += " " + field;
    lines.push_back(name);
    if (outcome == "ignored") {
      // The log writes the reason as one word: "writing-disabled" becomes "writing disabled".
      for (char& c : reason)
        if (c == '-') c = ' ';
      lines.push_back("Ignored: " + reason);
    }
  }
  return lines;
}

}  // namespace testsupport
