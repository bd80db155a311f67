#pragma once
// Holds the fast bench to its plain mode (pcbench --reference): the same run
// made both ways, every record of the two compared byte for byte.
#include <map>
#include <string>
#include <vector>

#include "bench_harness.h"

namespace testsupport {

// What differs between two runs' records, exit statuses and standard
// errors: "" when nothing does and the fast run succeeded; else the first
// record that differs (or is missing from one run), the number of its first
// differing line, and that line from each run.
std::string recordDifference(const BenchRun& fast, const BenchRun& plain);

// Runs pcbench on `args` and `files` both ways, one after the other as
// runBench does (the plain bench keeps two cores busy), and compares the
// two: recordDifference().
std::string differenceFromReference(const std::vector<std::string>& args,
                                    const std::map<std::string, std::string>& files = {});

}  // namespace testsupport
