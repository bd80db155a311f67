#pragma once
// cellprog on the bench with a key script, and what the run left behind.
#include <map>
#include <string>
#include <vector>

#include "bench_harness.h"
#include "bus_trace.h"

namespace cellprog_test {

struct CellprogRun {
  testsupport::BenchRun bench;
  std::vector<std::string> screen;  // the 25 rows at the end, trailing blanks trimmed
  std::vector<PortAccess> ports;
};

// Runs cellprog with `keys` as its key script; `args` go before the program
// name and may name files of `files`.
CellprogRun runCellprog(const std::string& keys, const std::vector<std::string>& args = {},
                        const std::map<std::string, std::string>& files = {});

}  // namespace cellprog_test
