#pragma once
// Opens a device node for one of pcrun's mappings, with the one-line reason
// a user can act on when it cannot be had: missing, refused (with the group
// that owns the node, which the user has to join), busy.
//
//   openDevice(path, flags, error)  the descriptor (O_CLOEXEC and O_NOCTTY
//                                   added), or -1 and the line in `error`
//   deviceError(path, what)         "PATH: WHAT", the form of every device line
//                                   (control bytes in PATH escaped)
#include <string>

namespace platform {

int openDevice(const std::string& path, int flags, std::string& error);
std::string deviceError(const std::string& path, const std::string& what);

}  // namespace platform
