/*
 * Runs cellprog under pcbench and gathers the final screen rows and the parsed port log into one
 * result. A nonzero bench status becomes an exception carrying the bench's error text, so a
 * returned run has status 0.
 */
#include "cellprog_run.h"

#include <stdexcept>

namespace cellprog_test {

CellprogRun runCellprog(const std::string& keys, const std::vector<std::string>& args,
                        const std::map<std::string, std::string>& files) {
  std::vector<std::string> command = {"--keys", "keys.txt"};
  command.insert(command.end(), args.begin(), args.end());
  command.push_back("cellprog");
  std::map<std::string, std::string> written = files;
  // Set after the copy, so an entry of the same name in `files` gives way to `keys`.
  written["keys.txt"] = keys;
  CellprogRun run{testsupport::runBench(command, written), {}, {}};
  if (run.bench.status != 0) throw std::runtime_error("pcbench failed: " + run.bench.errors);
  const nlohmann::json program = run.bench.program();
  for (const auto& row : program["screen"]) run.screen.push_back(row.get<std::string>());
  run.ports = parsePortLog(run.bench.portAccesses());
  return run;
}

}  // namespace cellprog_test
