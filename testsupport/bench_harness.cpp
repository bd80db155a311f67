#include "bench_harness.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace testsupport {

namespace {

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("missing file " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::filesystem::path freshFolder() {
  static std::atomic<int> counter{0};
  auto folder = std::filesystem::temp_directory_path() /
                ("pcbench-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace

std::string builtProgram(const std::string& name) { return std::string(SUITE_BIN_DIR) + "/" + name; }

std::string testProgram(const std::string& name) { return std::string(SUITE_TEST_PROGRAM_DIR) + "/" + name; }

std::filesystem::path benchFolder(const std::map<std::string, std::string>& files) {
  std::filesystem::path folder = freshFolder();
  for (const auto& [name, content] : files) {
    std::filesystem::create_directories((folder / name).parent_path());
    std::ofstream(folder / name, std::ios::binary) << content;
  }
  return folder;
}

BenchRun runBench(const std::vector<std::string>& args, const std::map<std::string, std::string>& files,
                  bool withOut) {
  return runBenchIn(benchFolder(files), args, withOut);
}

BenchRun runBenchIn(const std::filesystem::path& folder, const std::vector<std::string>& args, bool withOut) {
  BenchRun run;
  run.folder = folder;

  std::vector<std::string> argv = {builtProgram("pcbench"), "--batch"};
  if (withOut) argv.insert(argv.end(), {"--out", (run.folder / "out").string()});
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);

  std::string errorsPath = (run.folder / "stderr.txt").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, run.folder.c_str());
  pid_t pid;
  if (posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ) != 0)
    throw std::runtime_error("cannot start pcbench");
  posix_spawn_file_actions_destroy(&actions);
  int waitStatus = 0;
  waitpid(pid, &waitStatus, 0);
  run.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
  run.errors = slurp(errorsPath);
  return run;
}

nlohmann::json BenchRun::program(int number) const {
  return nlohmann::json::parse(file("program-" + std::to_string(number) + ".json"));
}

std::string BenchRun::file(const std::string& name) const { return slurp(folder / "out" / name); }

std::vector<std::string> BenchRun::portLog() const {
  std::vector<std::string> lines;
  std::istringstream in(file("ports.log"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

namespace {

int64_t nanoseconds(const std::string& us) {
  size_t dot = us.find('.');
  int64_t ns = std::stoll(us.substr(0, dot)) * 1000;
  if (dot != std::string::npos) ns += std::stoll((us.substr(dot + 1) + "000").substr(0, 3));
  return ns;
}

std::string microseconds(int64_t ns) {
  std::string text = std::to_string(ns / 1000);
  if (ns % 1000 != 0) {
    std::string fraction = std::to_string(1000 + ns % 1000);
    text += "." + fraction.substr(1);
  }
  return text;
}

}  // namespace

std::vector<std::string> BenchRun::portAccesses() const {
  struct Read {
    int64_t ns;
    std::string access;  // "in PORT VALUE"
  };
  std::map<std::string, std::vector<Read>> reads;  // per program, since its last write
  std::vector<std::string> lines;
  for (const std::string& line : portLog()) {
    std::istringstream fields(line);
    std::string time, program, what;
    fields >> time >> program >> what;
    std::vector<Read>& mine = reads[program];
    if (what == "repeats") {
      uint64_t rounds;
      size_t count;
      std::string period;
      fields >> rounds >> count >> period;
      std::vector<Read> round(mine.end() - static_cast<long>(count), mine.end());
      for (uint64_t k = 1; k <= rounds; ++k)
        for (const Read& r : round) {
          int64_t ns = r.ns + static_cast<int64_t>(k) * nanoseconds(period);
          mine.push_back({ns, r.access});
          lines.push_back(microseconds(ns) + " " + program + " " + r.access);
        }
      continue;
    }
    if (what == "out") mine.clear();
    else mine.push_back({nanoseconds(time), line.substr(time.size() + program.size() + 2)});
    lines.push_back(line);
  }
  return lines;
}

std::string BenchRun::screenText(int number) const {
  std::string text;
  nlohmann::json report = program(number);
  for (const auto& line : report["screen"]) text += line.get<std::string>() + "\n";
  return text;
}

}  // namespace testsupport
