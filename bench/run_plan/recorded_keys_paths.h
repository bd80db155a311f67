#pragma once
// Where --record-keys FILE writes each program's keys: program 1's to FILE,
// program N's to FILE with "-N" before its extension (keys.txt,
// keys-2.txt), as the records are named.
//
//   recordedKeysPath(path, program)   the file of `program` (from 1)
//   recordedKeysClash(path, programs, inputs)
//       why recording to `path` must be refused: one of its files is a
//       script or image the run reads (given as `inputs`); empty when it may
//       go ahead
#include <cstddef>
#include <string>
#include <vector>

namespace bench {

std::string recordedKeysPath(const std::string& path, int program);
std::string recordedKeysClash(const std::string& path, size_t programs, const std::vector<std::string>& inputs);

}  // namespace bench
