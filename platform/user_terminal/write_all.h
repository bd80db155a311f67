#pragma once
// Writes every byte to a descriptor, across short writes and interrupted
// calls; gives up only on an error. Safe in a signal handler.
#include <cstddef>

namespace platform {

void writeAll(int fd, const char* bytes, size_t length);

}  // namespace platform
