/*
 * Runs pcbench as a child process, either in batch with its output sent to files or on a
 * pseudo-terminal driven by timed steps, and gathers the outcome in a BenchRun. The child works in
 * a folder that is new or that the caller prepared, and --out points at its "out" subfolder.
 * Status and output are filled in only once the child has been reaped. The BenchRun accessors read
 * the "out" folder afresh on each call, so they need it to exist still; folders made here go when
 * the test process ends.
 */
#include "bench_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testsupport {

namespace {

// Throws when the file cannot be opened, so a record that was not written is not mistaken for an
// empty one.
std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("missing file " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every folder a test process makes lives in one of its own, removed when
// the process ends.
class TestFolders {
 public:
  // The process id in the name keeps test processes that run at the same time out of each other's
  // folders.
  TestFolders() : root_(std::filesystem::temp_directory_path() / ("pcbench-test-" + std::to_string(getpid()))) {}
  ~TestFolders() {
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  std::filesystem::path fresh() {
    auto folder = root_ / std::to_string(counter_++);
    // An earlier process with the same id may have left a folder of this name, and its files would
    // mix with the new run's.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
  }

 private:
  std::filesystem::path root_;
  std::atomic<int> counter_{0};
};

std::filesystem::path freshFolder() {
  // Made on the first call and shared by all later ones; its destructor removes the whole tree at
  // normal process exit.
  static TestFolders folders;
  return folders.fresh();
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

namespace {

// Puts the mode and --out ahead of the caller's arguments. The "out" path is built from
// run.folder, so that must be set before the call.
std::vector<std::string> benchArguments(const BenchRun& run, const std::vector<std::string>& mode,
                                        const std::vector<std::string>& args, bool withOut) {
  std::vector<std::string> argv = {builtProgram("pcbench")};
  argv.insert(argv.end(), mode.begin(), mode.end());
  if (withOut) argv.insert(argv.end(), {"--out", (run.folder / "out").string()});
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

BenchRun prepare(const std::map<std::string, std::string>& files) {
  BenchRun run;
  run.folder = benchFolder(files);
  return run;
}

// Follows the shell's convention: a child that exits with 3 gives 3, one killed by SIGKILL (9)
// gives 128 + 9 = 137.
int exitStatus(int waitStatus) { return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus); }

}  // namespace

StartedBench startBench(const std::vector<std::string>& args, const std::map<std::string, std::string>& files,
                        bool withOut) {
  return startBenchIn(benchFolder(files), args, withOut);
}

StartedBench startBenchIn(const std::filesystem::path& folder, const std::vector<std::string>& args, bool withOut) {
  StartedBench started;
  started.run.folder = folder;
  BenchRun& run = started.run;
  std::vector<std::string> argv = benchArguments(run, {"--batch"}, args, withOut);
  std::vector<char*> raw;
  // These pointers lead into the strings of argv, so argv must neither change nor go away until
  // the child has been started.
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);

  std::string errorsPath = (run.folder / "stderr.txt").string();
  std::string outputPath = (run.folder / "stdout.txt").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the child in the order they are added. The output files are opened before
  // the change of folder, so their paths are resolved from the parent's working directory even if
  // the folder's path is relative. Sending output to files rather than pipes also means the child
  // cannot block while nobody reads.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, run.folder.c_str());
  if (posix_spawn(&started.pid, raw[0], &actions, nullptr, raw.data(), environ) != 0)
    throw std::runtime_error("cannot start pcbench");
  posix_spawn_file_actions_destroy(&actions);
  return started;
}

// Reads the two output files only after waitpid has returned, when the child can add nothing more.
// It reaps the process, so call it once for each started bench.
BenchRun finishBench(StartedBench& started) {
  int waitStatus = 0;
  // A signal handled by the test process can interrupt the wait; it is then simply taken up again.
  while (waitpid(started.pid, &waitStatus, 0) < 0 && errno == EINTR) {
  }
  BenchRun run = started.run;
  run.status = exitStatus(waitStatus);
  run.errors = slurp(run.folder / "stderr.txt");
  run.output = slurp(run.folder / "stdout.txt");
  return run;
}

BenchRun runBench(const std::vector<std::string>& args, const std::map<std::string, std::string>& files, bool withOut) {
  return runBenchIn(benchFolder(files), args, withOut);
}

BenchRun runBenchIn(const std::filesystem::path& folder, const std::vector<std::string>& args, bool withOut) {
  StartedBench started = startBenchIn(folder, args, withOut);
  return finishBench(started);
}

// The parent alternates between reading the terminal and carrying out steps, then allows 30
// seconds for the end. Standard error goes to the terminal too, so it lands in `output` and
// `errors` stays empty.
BenchRun runOnTerminal(const std::vector<std::string>& args, const std::map<std::string, std::string>& files,
                       const std::vector<TerminalStep>& steps) {
  BenchRun run = prepare(files);
  std::vector<std::string> argv = benchArguments(run, {"--interactive"}, args, true);
  std::vector<char*> raw;
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  winsize size{};
  size.ws_row = 30;
  size.ws_col = 100;
  int terminal = -1;
  pid_t pid = forkpty(&terminal, nullptr, nullptr, &size);
  if (pid < 0) throw std::runtime_error("cannot open a pseudo-terminal");
  if (pid == 0) {
    if (chdir(run.folder.c_str()) != 0) _exit(126);
    setenv("TERM", "xterm", 1);
    execv(raw[0], raw.data());
    // Reached only if execv failed. _exit leaves without running the exit handlers copied from the
    // test process, which would include the removal of its test folders.
    _exit(127);
  }
  // Reads what pcbench draws (so that it never blocks on the terminal) until
  // `deadline`, or until it has ended.
  int waitStatus = 0;
  bool ended = false;
  auto readUntil = [&](std::chrono::steady_clock::time_point deadline) {
    while (!ended) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return;
      pollfd fd = {terminal, POLLIN, 0};
      // The wait is cut to 20 ms at most so that the end of a child that draws nothing is still
      // noticed promptly by the waitpid below.
      if (poll(&fd, 1, static_cast<int>(std::min<int64_t>(left.count(), 20))) > 0) {
        char bytes[4096];
        ssize_t n = read(terminal, bytes, sizeof bytes);
        if (n > 0) run.output.append(bytes, static_cast<size_t>(n));
      }
      // This reaps the child, after which its pid may be reused. Hence `ended` stops each later
      // wait or signal to it.
      ended = waitpid(pid, &waitStatus, WNOHANG) == pid;
    }
  };
  auto at = std::chrono::steady_clock::now();
  for (const TerminalStep& step : steps) {
    // Each step is timed from the planned moment of the one before, not from when that was done,
    // so delays do not add up: steps of 0.5 and 0.25 are due 0.5 and 0.75 seconds after the start.
    at += std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(step.after));
    readUntil(at);
    if (ended) break;
    if (!step.typed.empty() && write(terminal, step.typed.data(), step.typed.size()) < 0)
      throw std::runtime_error("cannot type on the pseudo-terminal");
    if (step.signal != 0) kill(pid, step.signal);
  }
  readUntil(std::chrono::steady_clock::now() + std::chrono::seconds(30));
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &waitStatus, 0);
  }
  // What it printed after leaving the terminal may still wait in the pseudo-terminal.
  for (char bytes[4096];;) {
    pollfd fd = {terminal, POLLIN, 0};
    // A timeout of 0 takes only what is already there; the child has ended, so there is nothing to
    // wait for.
    if (poll(&fd, 1, 0) <= 0) break;
    ssize_t n = read(terminal, bytes, sizeof bytes);
    if (n <= 0) break;
    run.output.append(bytes, static_cast<size_t>(n));
  }
  close(terminal);
  run.status = exitStatus(waitStatus);
  return run;
}

// Looks for the file before the clock, so a file already there gives true even with 0 seconds.
bool waitForFile(const std::filesystem::path& path, double seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!std::filesystem::exists(path)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

bool processRuns(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return false;
  // The state letter follows the command name, which stands in parentheses and may itself hold
  // blanks or ')'. Searching from the end finds the real closing one: in "12 (a) b) S 1" the state
  // is the S two places after it.
  size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z' && text[close + 2] != 'X';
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

// Works on the digits rather than through a double, so no rounding creeps in. The fraction is
// padded to three digits and cut there: "12.5" gives 12 * 1000 + 500 = 12500.
int64_t nanoseconds(const std::string& us) {
  size_t dot = us.find('.');
  int64_t ns = std::stoll(us.substr(0, dot)) * 1000;
  if (dot != std::string::npos) ns += std::stoll((us.substr(dot + 1) + "000").substr(0, 3));
  return ns;
}

std::string microseconds(int64_t ns) {
  std::string text = std::to_string(ns / 1000);
  if (ns % 1000 != 0) {
    // Adding 1000 keeps leading zeros: 12005 ns leaves 5, which becomes "1005", then "005", and
    // the result is "12.005".
    std::string fraction = std::to_string(1000 + ns % 1000);
    text += "." + fraction.substr(1);
  }
  return text;
}

}  // namespace

// Expands a "repeats" line from its rounds, count and period. After reads at 10 and 12, "repeats 2
// 2 4" adds the same two reads at 14 and 16, then at 18 and 20. Expanded lines come out where the
// "repeats" line stood, so times of different programs may be out of order.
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
      // A copy, because the push_back below can move the vector's elements. The count must not
      // exceed the reads this program has made since its last write.
      std::vector<Read> round(mine.end() - static_cast<long>(count), mine.end());
      for (uint64_t k = 1; k <= rounds; ++k)
        for (const Read& r : round) {
          int64_t ns = r.ns + static_cast<int64_t>(k) * nanoseconds(period);
          mine.push_back({ns, r.access});
          lines.push_back(microseconds(ns) + " " + program + " " + r.access);
        }
      continue;
    }
    // A write ends the run of reads that a later "repeats" may refer to. Other lines are kept
    // without time and program; the 2 stands for the single blank after each.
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
