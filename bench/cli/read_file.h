#pragma once
#include <string>

namespace bench {

// The whole file; throws std::runtime_error with one line when it cannot be read.
std::string readFile(const std::string& path);

}  // namespace bench
