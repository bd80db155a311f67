#pragma once
// Where the executable of a PROGRAM argument is.
#include <string>

namespace bench {

enum class ProgramArgument { NameOrPath, NameOnly };

// The folder the running executable (pcbench, pcrun) was started from; the
// deliverables are built there.
std::string programDirectory();
// A deliverable's name, or (NameOrPath) a path, anything with a slash. Throws
// std::runtime_error with one line for an unknown or missing program.
std::string resolveProgram(const std::string& argument, const std::string& directory,
                           ProgramArgument accepted = ProgramArgument::NameOrPath);

}  // namespace bench
