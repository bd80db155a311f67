/*
 * Gathers the keys each program received into one growing script text per program, in the order
 * typed() is called, and after the run writes each text to its own file between a heading and a
 * line on how that program ended.
 */
#include "pc_assembly/key_recording.h"

#include "output/out_dir.h"
#include "run_plan/recorded_keys_paths.h"
#include "scripts/key_record.h"

namespace bench {

KeyRecording::KeyRecording(std::string path, size_t programs) : path_(std::move(path)), scripts_(programs) {}

void KeyRecording::typed(int program, Time at, const std::vector<uint8_t>& codes) {
  scripts_[program - 1] += keyScriptLine(at, codes);
}

std::string KeyRecording::write(const BenchRun& run) const {
  std::string failure;
  for (size_t i = 0; i < scripts_.size(); ++i) {
    std::string text = "# keys typed for program " + std::to_string(i + 1) + " (" + run.name(i) +
                       "), each at the virtual time it reached the program\n" + scripts_[i] + "# " +
                       endLine(run.name(i), run.end(i)) + "\n";
    // A file that fails does not stop the others; the problems are joined by "; ".
    std::string problem = writeFileAtomically(recordedKeysPath(path_, static_cast<int>(i + 1)), text);
    if (!problem.empty()) failure += (failure.empty() ? "" : "; ") + problem;
  }
  return failure;
}

}  // namespace bench
