#pragma once
// --record-keys: the keys typed at the terminal, per program, written after
// the run as key scripts that --keys replays, each where
// recorded_keys_paths.h puts it. Each ends with a comment saying how the
// program ended.
#include <string>
#include <vector>

#include "core/bench_run.h"

namespace bench {

class KeyRecording {
 public:
  KeyRecording(std::string path, size_t programs);

  // A key typed for program `program` (from 1) that reached it at `at`.
  void typed(int program, Time at, const std::vector<uint8_t>& codes);
  // Writes every program's file, each atomically; empty, or one line naming
  // each that could not be written and why.
  std::string write(const BenchRun& run) const;

 private:
  std::string path_;
  std::vector<std::string> scripts_;  // one per program
};

}  // namespace bench
