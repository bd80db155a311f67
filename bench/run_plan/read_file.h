#pragma once
// Scripts and chip images as the bench reads them: whole, up to a limit, so
// that a huge file or an endless one (/dev/zero) is refused before it is
// parsed.
#include <cstddef>
#include <string>

namespace bench {

inline constexpr size_t kLargestInputFile = 1 << 20;

// The whole file; throws std::runtime_error with one line when it cannot be
// read (saying where a relative path that names nothing was looked for), is
// a folder, or holds more than kLargestInputFile bytes.
std::string readFile(const std::string& path);

}  // namespace bench
