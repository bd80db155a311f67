#pragma once
// Where the executable of a PROGRAM argument is (pcbench, pcrun).
#include <string>

namespace platform {

enum class ProgramArgument { NameOrPath, NameOnly };

// The folder the running executable (pcbench, pcrun) was started from; the
// deliverables are built there.
std::string programDirectory();
// A deliverable's name, or (NameOrPath) a path, anything with a slash. Throws
// std::runtime_error with one line for an unknown program (with the name
// meant, for a near miss) or one the kernel would not start (a folder, not
// executable, empty, neither ELF nor a script whose interpreter can run).
std::string resolveProgram(const std::string& argument, const std::string& directory,
                           ProgramArgument accepted = ProgramArgument::NameOrPath);

}  // namespace platform
