#pragma once
// Builds each program's simulated PC from the command line: the printer
// port with what is wired to it, the keyboard controller with the keys of
// the program's script.
#include <string>
#include <vector>

#include "cli/options.h"
#include "core/bench_run.h"
#include "output/out_dir.h"

namespace bench {

// Reads every script named in the options first, so that a faulty one stops
// everything before anything runs. Throws ScriptError or std::runtime_error.
std::vector<ProgramSetup> assemblePcs(const Options& options, const std::string& programDirectory);

// The devices' own records (keyboard.json and the like) after a run.
void writeDeviceReports(const BenchRun& run, const OutDir& out);

}  // namespace bench
