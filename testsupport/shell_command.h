#pragma once
// A shell command run to its end, as tests run the tools they check with.
//
//   runCommand(line)  runs `line` with /bin/sh; its standard output, read
//                     whole, and its exit status (-1 when it did not exit
//                     by itself, killed by a signal or never started)
#include <string>

namespace testsupport {

struct CommandResult {
  std::string output;
  int status = -1;
};

CommandResult runCommand(const std::string& line);

}  // namespace testsupport
