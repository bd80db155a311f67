#pragma once
// Runs pcbench as a user would, in a fresh folder, and reads what it wrote.
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace testsupport {

struct BenchRun {
  int status = -1;         // pcbench's exit status
  std::string errors;      // what it wrote to its standard error
  std::filesystem::path folder;  // where the scripts are and --out points

  nlohmann::json program(int number = 1) const;
  std::string file(const std::string& name) const;  // a file of the --out folder
  std::vector<std::string> portLog() const;
  // ports.log with each "repeats" line written out as the reads it stands
  // for; each program's lines stay in their order.
  std::vector<std::string> portAccesses() const;
  std::string screenText(int number = 1) const;     // the 25 rows joined by line ends
};

// Writes `files` (name to content) into a new folder, runs
// `pcbench --batch --out OUT ARGS...` there (file names in ARGS are relative
// to the folder) and returns what happened. Set `withOut` false to leave out --out.
BenchRun runBench(const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& files = {}, bool withOut = true);
// The same in two steps, for a test that prepares the folder further: a new
// folder with `files` (a name may hold folders, created as needed), and the
// run in it.
std::filesystem::path benchFolder(const std::map<std::string, std::string>& files = {});
BenchRun runBenchIn(const std::filesystem::path& folder, const std::vector<std::string>& args,
                    bool withOut = true);

// The path of a built executable a user runs: a deliverable or pcbench.
std::string builtProgram(const std::string& name);
// The path of a built program that only tests run (key_echo, comport_driver, ...).
std::string testProgram(const std::string& name);

}  // namespace testsupport
