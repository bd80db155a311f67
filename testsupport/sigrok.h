#pragma once
// sigrok-cli as an independent judge of the bench's VCD traces, with sigrok's
// own decoders and the project's (bench/decoders, found through
// SIGROKDECODE_DIR in the build).
#include <string>
#include <vector>

namespace testsupport {

bool sigrokAvailable();
// The annotation lines sigrok-cli prints for `decoders` (its -P argument) and
// `annotations` (its -A argument) on the VCD at `path`, each without the
// "decoder-1: " in front.
std::vector<std::string> sigrokDecode(const std::string& path, const std::string& decoders,
                                      const std::string& annotations);
// eeprom.log's lines as the decoder eeprom93c46 words its instructions and
// warnings: "READ 0x05 0x0505" (no time, no "-" for a missing field, no
// "done"); an ignored instruction is followed by its reason, as "Ignored:
// writing disabled". TIMING lines are left out.
std::vector<std::string> eepromLogAsDecoded(const std::string& log);

}  // namespace testsupport
