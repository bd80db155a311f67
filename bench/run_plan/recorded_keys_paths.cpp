/*
 * Derives the name of each program's key record and looks for a record that is the same file as
 * one of the run's inputs.
 */
#include "run_plan/recorded_keys_paths.h"

#include <sys/stat.h>

namespace bench {

std::string recordedKeysPath(const std::string& path, int program) {
  if (program == 1) return path;
  size_t dot = path.rfind('.');
  size_t slash = path.rfind('/');
  // The dot must come after the first character of the last path part: "a.b/keys" becomes
  // "a.b/keys-2" and ".keys" becomes ".keys-2".
  bool extension = dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash + 1);
  std::string suffix = "-" + std::to_string(program);
  return extension ? path.substr(0, dot) + suffix + path.substr(dot) : path + suffix;
}

std::string recordedKeysClash(const std::string& path, size_t programs, const std::vector<std::string>& inputs) {
  for (size_t i = 1; i <= programs; ++i) {
    std::string record = recordedKeysPath(path, static_cast<int>(i));
    struct stat recordStat, inputStat;
    // A record that does not exist yet cannot be an input. Device and inode are compared, so other
    // spellings and links are caught.
    if (stat(record.c_str(), &recordStat) != 0) continue;
    for (const std::string& input : inputs)
      if (stat(input.c_str(), &inputStat) == 0 && inputStat.st_dev == recordStat.st_dev &&
          inputStat.st_ino == recordStat.st_ino)
        return "--record-keys would write over " + input + ", which this run reads";
  }
  return "";
}

}  // namespace bench
