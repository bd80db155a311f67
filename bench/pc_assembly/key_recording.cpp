#include "pc_assembly/key_recording.h"

#include <sys/stat.h>

#include "output/out_dir.h"
#include "scripts/key_record.h"

namespace bench {

KeyRecording::KeyRecording(std::string path, size_t programs) : path_(std::move(path)), scripts_(programs) {}

void KeyRecording::typed(int program, Time at, const std::vector<uint8_t>& codes) {
  scripts_[program - 1] += keyScriptLine(at, codes);
}

std::string KeyRecording::pathFor(const std::string& path, int program) {
  if (program == 1) return path;
  size_t dot = path.rfind('.');
  size_t slash = path.rfind('/');
  bool extension = dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash + 1);
  std::string suffix = "-" + std::to_string(program);
  return extension ? path.substr(0, dot) + suffix + path.substr(dot) : path + suffix;
}

std::string KeyRecording::clashWithInputs(const std::string& path, size_t programs,
                                          const std::vector<std::string>& inputs) {
  for (size_t i = 1; i <= programs; ++i) {
    std::string record = pathFor(path, static_cast<int>(i));
    struct stat recordStat, inputStat;
    if (stat(record.c_str(), &recordStat) != 0) continue;
    for (const std::string& input : inputs)
      if (stat(input.c_str(), &inputStat) == 0 && inputStat.st_dev == recordStat.st_dev &&
          inputStat.st_ino == recordStat.st_ino)
        return "--record-keys would write over " + input + ", which this run reads";
  }
  return "";
}

std::string KeyRecording::write(const BenchRun& run) const {
  std::string failure;
  for (size_t i = 0; i < scripts_.size(); ++i) {
    std::string text = "# keys typed for program " + std::to_string(i + 1) + " (" + run.name(i) +
                       "), each at the virtual time it reached the program\n" + scripts_[i] + "# " +
                       endLine(run.name(i), run.end(i)) + "\n";
    std::string problem = writeFileAtomically(pathFor(path_, static_cast<int>(i + 1)), text);
    if (!problem.empty()) failure += (failure.empty() ? "" : "; ") + problem;
  }
  return failure;
}

}  // namespace bench
