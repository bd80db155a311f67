#pragma once
// sigrok-cli as an independent judge of the bench's VCD traces.
#include <string>
#include <vector>

namespace testsupport {

bool sigrokAvailable();
// The annotation lines sigrok-cli prints for `decoders` (its -P argument) and
// `annotations` (its -A argument) on the VCD at `path`, each without the
// "decoder-1: " in front.
std::vector<std::string> sigrokDecode(const std::string& path, const std::string& decoders,
                                      const std::string& annotations);

}  // namespace testsupport
