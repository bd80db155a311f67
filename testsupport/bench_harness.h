#pragma once
// Runs pcbench as a user would, in a fresh folder, and reads what it wrote.
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace testsupport {

struct BenchRun {
  int status = -1;               // pcbench's exit status
  std::string errors;            // what it wrote to its standard error
  std::string output;            // what it wrote to its standard output (on a terminal: all it drew)
  std::filesystem::path folder;  // where the scripts are and --out points

  nlohmann::json program(int number = 1) const;
  std::string file(const std::string& name) const;  // a file of the --out folder
  std::vector<std::string> portLog() const;
  // ports.log with each "repeats" line written out as the reads it stands
  // for; each program's lines stay in their order.
  std::vector<std::string> portAccesses() const;
  std::string screenText(int number = 1) const;  // the 25 rows joined by line ends
};

// Writes `files` (name to content) into a new folder, runs
// `pcbench --batch --out OUT ARGS...` there (file names in ARGS are relative
// to the folder) and returns what happened. Set `withOut` false to leave out --out.
BenchRun runBench(const std::vector<std::string>& args, const std::map<std::string, std::string>& files = {},
                  bool withOut = true);
// The same in two steps, for a test that prepares the folder further: a new
// folder with `files` (a name may hold folders, created as needed), and the
// run in it.
std::filesystem::path benchFolder(const std::map<std::string, std::string>& files = {});
BenchRun runBenchIn(const std::filesystem::path& folder, const std::vector<std::string>& args, bool withOut = true);

// pcbench started as runBench starts it, without waiting for it to end.
struct StartedBench {
  pid_t pid = -1;
  BenchRun run;
};
StartedBench startBench(const std::vector<std::string>& args, const std::map<std::string, std::string>& files = {},
                        bool withOut = true);
StartedBench startBenchIn(const std::filesystem::path& folder, const std::vector<std::string>& args,
                          bool withOut = true);
// Waits for it to end and reads what it wrote.
BenchRun finishBench(StartedBench& started);

// One step of a user at a terminal: after `after` seconds, types `typed`,
// then sends `signal` to pcbench if it is not 0.
struct TerminalStep {
  double after;
  std::string typed;
  int signal = 0;
};
// Runs `pcbench --interactive --out OUT ARGS...` on a pseudo-terminal of 100
// by 30, taking the steps, and returns what happened once it has ended.
BenchRun runOnTerminal(const std::vector<std::string>& args, const std::map<std::string, std::string>& files,
                       const std::vector<TerminalStep>& steps);

// Waits up to `seconds` for a file to appear; whether it did.
bool waitForFile(const std::filesystem::path& path, double seconds);
// Whether a process runs (it exists and is not a zombie).
bool processRuns(pid_t pid);

// The path of a built executable a user runs: a deliverable, pcbench or pcrun.
std::string builtProgram(const std::string& name);
// The path of a built program that only tests run (key_echo, comport_driver, ...).
std::string testProgram(const std::string& name);

}  // namespace testsupport
