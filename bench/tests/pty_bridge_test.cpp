// Programs' serial ports bridged to host pseudo-terminals, against serial
// programs nobody here wrote (picocom, socat) and a host that writes and
// reads the pseudo-terminal itself, with tmux as the user's terminal.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_harness.h"
#include "port_dialogue_keys.h"
#include "tmux_session.h"

namespace {

namespace fs = std::filesystem;
using testsupport::choosePort;
using testsupport::TmuxSession;
using Clock = std::chrono::steady_clock;

// pcbench started in `folder` with `args`, as a shell command line; its
// process id goes to bench.pid there.
std::string benchIn(const fs::path& folder, const std::string& args) {
  return "cd " + folder.string() + " && sh -c 'echo $$ > bench.pid && exec " + testsupport::builtProgram("pcbench") +
         " --out out " + args + "'";
}

// A host program on the pseudo-terminal: the slave opened raw, as a serial
// program opens its port.
class Host {
 public:
  explicit Host(const fs::path& path) : fd_(open(path.c_str(), O_RDWR | O_NOCTTY)) {
    termios raw{};
    if (fd_ >= 0 && tcgetattr(fd_, &raw) == 0) {
      cfmakeraw(&raw);
      tcsetattr(fd_, TCSANOW, &raw);
    }
  }
  ~Host() {
    if (fd_ >= 0) close(fd_);
  }
  bool opened() const { return fd_ >= 0; }
  void write(const std::string& bytes) {
    ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  struct Byte {
    char value;
    Clock::time_point at;
  };
  // What comes within `seconds`, each byte with when it came; stops early
  // once `until` has come.
  std::vector<Byte> read(double seconds, std::optional<char> until = std::nullopt) {
    std::vector<Byte> got;
    auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (Clock::now() < deadline) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 5) <= 0) continue;
      char buffer[256];
      ssize_t n = ::read(fd_, buffer, sizeof buffer);
      for (ssize_t i = 0; i < n; ++i) {
        got.push_back({buffer[i], Clock::now()});
        if (buffer[i] == until) return got;
      }
    }
    return got;
  }

 private:
  int fd_;
};

// Leaves the bench (Ctrl-]) and waits for it to end.
void leave(TmuxSession& bench) {
  bench.sendKeys("C-]");
  EXPECT_EQ(bench.waitForEnd(), 0) << bench.capture();
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The line log's characters: start, end, from, to, byte, and what lost it.
struct Logged {
  double start, end;
  std::string from, to;
  int byte;
  std::string lost;  // "cut", "overrun" or empty
};
std::vector<Logged> lineLog(const std::string& text) {
  std::vector<Logged> chars;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    Logged c;
    std::string byte, lost;
    fields >> c.start >> c.end >> c.from >> c.to >> byte >> lost >> c.lost;
    c.byte = std::stoi(byte, nullptr, 16);
    chars.push_back(c);
  }
  return chars;
}

class PtyBridge : public testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::tmuxAvailable() || std::system("socat -V >/dev/null 2>&1") != 0 ||
        std::system("picocom --help >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "needs tmux, socat and picocom";
    folder_ = testsupport::benchFolder();
  }
  testsupport::BenchRun records() const {
    testsupport::BenchRun run;
    run.folder = folder_;
    return run;
  }
  fs::path folder_;
};

TEST_F(PtyBridge, ComchatTalksWithPicocomAndKeepsItsPaceForEveryHostThatOpensThePort) {
  // A link an earlier run could not remove gives way; the link made goes at the end.
  const fs::path link = folder_ / "com1";
  fs::create_symlink("/dev/pts/987654321", link);
  TmuxSession bench(benchIn(folder_, "--pty 1:1=com1 comchat"), 110, 30);
  choosePort(bench, "5");
  ASSERT_TRUE(bench.waitFor("COM1 speed 9600")) << bench.capture();
  EXPECT_TRUE(bench.waitFor("on /dev/pts/")) << bench.capture();
  ASSERT_NE(fs::read_symlink(link).string(), "/dev/pts/987654321");

  {
    TmuxSession picocom("picocom -b 115200 " + link.string(), 80, 25);  // its speed means nothing here
    ASSERT_TRUE(picocom.waitFor("Terminal ready")) << picocom.capture();
    picocom.sendText("from picocom");
    EXPECT_TRUE(bench.waitFor("from picocom")) << bench.capture();
    bench.sendText("to picocom");
    EXPECT_TRUE(picocom.waitFor("to picocom")) << picocom.capture();
    picocom.sendKeys("C-a C-x");  // picocom quits, the port closed
    EXPECT_TRUE(picocom.waitFor("Thanks for using picocom")) << picocom.capture();
  }

  // Another host on the same port: comchat's typed bytes come about 50 ms apart.
  Host host(link);
  ASSERT_TRUE(host.opened());
  bench.sendText("paced!");
  std::vector<Host::Byte> got = host.read(3, '!');
  std::string text;
  for (const Host::Byte& b : got) text += b.value;
  ASSERT_EQ(text, "paced!");
  for (size_t i = 1; i < got.size(); ++i) {
    double ms = std::chrono::duration<double, std::milli>(got[i].at - got[i - 1].at).count();
    EXPECT_GT(ms, 25) << "byte " << i;
    EXPECT_LT(ms, 150) << "byte " << i;
  }
  host.write("back");
  EXPECT_TRUE(bench.waitFor("from picocomback")) << bench.capture();

  leave(bench);
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  std::string log = records().file("line-1-1.log");
  EXPECT_NE(log.find(" host 1:1 66"), std::string::npos) << log;  // 'f' of "from picocom"
  EXPECT_NE(log.find(" 1:1 host 74"), std::string::npos) << log;  // 't' of "to picocom"
}

TEST_F(PtyBridge, TwoComwatchJoinedBySocatOnTheHostProbeEachOtherUntilItStops) {
  testsupport::BenchRun run = records();
  std::ofstream(folder_ / "keys.txt") << "\"1\" Enter \"1\" Enter\n";  // COM1 at 115200, typed ahead
  TmuxSession bench(benchIn(folder_, "--interactive --keys 1:keys.txt --keys 2:keys.txt --pty 1:1=a --pty 2:1=b "
                                     "comwatch comwatch"),
                    110, 30);
  ASSERT_TRUE(testsupport::waitForFile(folder_ / "a", 5));
  auto socat = std::make_unique<TmuxSession>(
      "socat " + (folder_ / "a").string() + ",raw,echo=0 " + (folder_ / "b").string() + ",raw,echo=0", 80, 25);
  ASSERT_TRUE(bench.waitFor("COM1 speed 115200")) << bench.capture();

  // Both probing, both answering: seconds, many outage times over.
  EXPECT_FALSE(bench.waitFor("Обрыв!!!")) << bench.capture();
  bench.sendKeys("C-t");
  EXPECT_TRUE(bench.waitFor("program 2 of 2")) << bench.capture();
  EXPECT_EQ(bench.capture().find("Обрыв!!!"), std::string::npos) << bench.capture();

  socat.reset();  // the host's cable gone
  EXPECT_TRUE(bench.waitFor("Обрыв!!!")) << bench.capture();
  bench.waitFor("never shown");  // five seconds more of silence
  leave(bench);

  for (int program : {1, 2}) EXPECT_EQ(count(run.screenText(program), "Обрыв!!!"), 1u) << run.screenText(program);
  for (const char* line : {"line-1-1.log", "line-2-1.log"}) {
    std::string log = run.file(line);
    EXPECT_GT(count(log, " host 00"), 20u) << line;  // the probes and answers each way
    EXPECT_GT(count(log, " host 1:1 00") + count(log, " host 2:1 00"), 20u) << line;
  }
}

TEST_F(PtyBridge, AHostWritingFasterThanComwatchReadsOverrunsTheFifo) {
  testsupport::BenchRun run = records();
  std::ofstream(folder_ / "keys.txt") << "\"1\" Enter \"5\" Enter\n";  // COM1 at 9600, typed ahead
  TmuxSession bench(benchIn(folder_, "--interactive --keys keys.txt --pty 1:1=com1 comwatch"), 110, 30);
  ASSERT_TRUE(testsupport::waitForFile(folder_ / "com1", 5));
  Host host(folder_ / "com1");
  ASSERT_TRUE(host.opened());
  // A probe has come: comwatch now waits 50 ms before its next one, and
  // reads nothing meanwhile.
  std::vector<Host::Byte> probe = host.read(3, '\0');
  ASSERT_TRUE(!probe.empty() && probe.back().value == 0);
  std::string burst;
  for (int i = 0; i < 100; ++i) burst += static_cast<char>(0x21 + i % 94);
  host.write(burst);
  host.read(0.5);
  // A stop signal ends the run: the records are written, the link removed.
  pid_t pid = 0;
  std::ifstream(folder_ / "bench.pid") >> pid;
  ASSERT_GT(pid, 0);
  kill(pid, SIGTERM);
  EXPECT_EQ(bench.waitForEnd(), 128 + SIGTERM);
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder_ / "com1")));

  std::vector<Logged> sent;
  for (const Logged& c : lineLog(run.file("line-1-1.log")))
    if (c.from == "host") sent.push_back(c);
  ASSERT_EQ(sent.size(), 100u);
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].byte, static_cast<unsigned char>(burst[i]));
    EXPECT_NEAR(sent[i].end - sent[i].start, 10e6 / 9600, 0.01);
    if (i > 0) {
      EXPECT_DOUBLE_EQ(sent[i].start, sent[i - 1].end) << "back to back, byte " << i;
    }
  }
  // The program's reads of the receive buffer, from the port log, and the
  // bytes' arrivals, at the end of their stop bits, replayed through a
  // 16-byte FIFO: a byte that finds it full is lost.
  std::vector<std::pair<double, int>> events;  // time, the byte arriving or -1 for a read
  for (const std::string& access : run.portAccesses()) {
    std::istringstream fields(access);
    double at;
    std::string program, direction, port;
    fields >> at >> program >> direction >> port;
    if (direction == "in" && port == "3f8") events.emplace_back(at, -1);
  }
  for (size_t i = 0; i < sent.size(); ++i) events.emplace_back(sent[i].end, static_cast<int>(i));
  std::stable_sort(events.begin(), events.end(), [](auto& a, auto& b) { return a.first < b.first; });
  size_t held = 0, lost = 0;
  std::string kept;
  for (auto [at, byte] : events) {
    if (byte < 0) {
      held -= held > 0;
      continue;
    }
    const bool full = held == 16;
    EXPECT_EQ(sent[byte].lost, full ? "overrun" : "") << "byte " << byte << " at " << at;
    if (full) {
      ++lost;
    } else {
      ++held;
      kept += burst[byte];
    }
  }
  ASSERT_GT(lost, 0u);
  EXPECT_EQ(kept.substr(0, 16), burst.substr(0, 16));
  nlohmann::json uart = nlohmann::json::parse(run.file("uart-1-1.json"));
  EXPECT_EQ(uart["overruns"], lost);
  std::string screen;
  const nlohmann::json report = run.program();
  for (const auto& row : report["screen"]) {
    std::string text = row.get<std::string>();
    screen += text.substr(0, text.find_last_not_of(' ') + 1);
  }
  EXPECT_NE(screen.find(kept), std::string::npos) << kept << "\n" << screen;
}

TEST_F(PtyBridge, ACutTakesWhatEitherSideSendsMeanwhile) {
  testsupport::BenchRun run = records();
  std::ofstream(folder_ / "keys.txt") << "\"1\" Enter \"5\" Enter\n";
  const auto started = Clock::now();  // no later than the bench's start
  TmuxSession bench(benchIn(folder_, "--interactive --keys keys.txt --pty 1:1=com1 --cut 1:1@0-3 comchat"), 110, 30);
  ASSERT_TRUE(bench.waitFor("COM1 speed 9600")) << bench.capture();
  Host host(folder_ / "com1");
  ASSERT_TRUE(host.opened());
  host.write("gone");
  bench.sendText("hid");
  std::string during;
  for (const Host::Byte& b : host.read(0.5)) during += b.value;
  EXPECT_EQ(during, "");
  std::this_thread::sleep_until(started + std::chrono::seconds(4));  // the cut is over at 3 s
  host.write("here");
  bench.sendText("seen");
  std::string after;
  for (const Host::Byte& b : host.read(1.5)) after += b.value;
  EXPECT_EQ(after, "seen");
  EXPECT_TRUE(bench.waitFor("here")) << bench.capture();
  leave(bench);
  EXPECT_EQ(run.screenText().find("gone"), std::string::npos) << run.screenText();
  std::string log = run.file("line-1-1.log");
  EXPECT_EQ(count(log, " host 1:1 "), 8u) << log;
  EXPECT_EQ(count(log, " 1:1 host "), 7u) << log;
  EXPECT_EQ(count(log, " lost cut "), 7u) << log;
}

// A link to a pseudo-terminal that exists may be anyone's: it stays.
TEST(PtyLink, ToAPseudoTerminalInUseIsRefused) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave = ptsname(master);
  fs::path folder = testsupport::benchFolder();
  fs::create_symlink(slave, folder / "com1");
  auto run = testsupport::runBenchIn(folder, {"--pty", "1:1=com1", "comwatch"}, false);
  close(master);
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.errors.find("the path exists and is not a link an earlier run left"), std::string::npos) << run.errors;
  EXPECT_EQ(fs::read_symlink(folder / "com1"), slave);
}

// A link a killed run left to the pseudo-terminal number the new run gets
// (the kernel hands out the lowest free one) is replaced: the two lowest
// free numbers go to the terminal the bench runs on and to its bridge. Other
// tests running beside this one may take a number first, so it tries until
// the bridge gets the number the link names.
TEST(PtyLink, LeftToTheNumberTheNewRunGetsIsReplaced) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    std::vector<int> masters;
    for (int i = 0; i < 2; ++i) masters.push_back(posix_openpt(O_RDWR | O_NOCTTY));
    ASSERT_GE(masters[1], 0);
    const std::string bridged = ptsname(masters[1]);
    for (int master : masters) close(master);
    fs::path folder = testsupport::benchFolder();
    fs::create_symlink(bridged, folder / "com1");
    auto run =
        testsupport::runOnTerminal({"--pty", "1:1=" + (folder / "com1").string(), "comwatch"}, {}, {{0.5, "\x1d"}});
    // Another test took the number first: the bridge got another one, or the
    // link names a live pseudo-terminal that is not this run's (refused).
    const bool gotAnother = run.output.find("was on " + bridged + ",") == std::string::npos &&
                            run.output.find("was on /dev/pts/") != std::string::npos;
    const bool takenMeanwhile = run.output.find("is not a link an earlier run left") != std::string::npos;
    if (gotAnother || takenMeanwhile) {
      fs::remove(folder / "com1");
      continue;
    }
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("linked from " + (folder / "com1").string()), std::string::npos) << run.output;
    EXPECT_FALSE(fs::is_symlink(folder / "com1")) << "removed at the end";
    return;
  }
  FAIL() << "the bridge never got the number the left link names";
}

// A folder where no link can be made is a file error, as a missing one is:
// status 2, nothing run.
TEST(PtyLink, AFolderThatCannotHoldTheLinkIsAFileError) {
  auto run = testsupport::runOnTerminal({"--pty", "1:1=/proc/com1", "comwatch"}, {}, {});
  EXPECT_EQ(run.status, 2) << run.output;
  EXPECT_NE(run.output.find("--pty 1:1: cannot make the link /proc/com1: "), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(run.folder / "out" / "program-1.json")) << "no program ran";
}

}  // namespace
