// The terminals on pcrun's --com mapping, measured in real time over a
// pseudo-terminal pair (socat), the users' terminals in tmux:
// - comchat at 115200: the bytes per second it takes, without loss, from a
//   far end that sends as fast as the pair carries them (a 16550 at 115200
//   takes 11,520 a second), checked by the receive area's last rows;
// - comchat and comwatch idle at their split screens (nothing on the line),
//   and comchat at its first question (a wait in getch, as cellprog's menu
//   waits, which needs a printer port this machine does not have): the
//   processor time each uses over kIdleSeconds;
// - a key typed at an idle comchat: how long until comchat echoes it (the
//   machine's wait woken by the key), and how long its byte then takes to
//   reach the far end beyond the 50 ms that PutChar pauses before every byte
//   (its 50 polls of modem control, 1 ms apart: the program's write comes at
//   the end of them), at the median and the 99th percentile.
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_harness.h"
#include "pty_process.h"
#include "socat_pair.h"
#include "tmux_session.h"

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::SocatPair;
using testsupport::TmuxSession;

constexpr int kWidth = 80;
constexpr size_t kStreamBytes = 1'000'000;  // a multiple of the record and of the row
constexpr int kIdleSeconds = 10;
constexpr int kTypedKeys = 200;
constexpr auto kPutCharPause = std::chrono::milliseconds(50);

// Ten-byte records holding their own offset, eight to a row: every row of
// the stream is unique, and the receive area's last two rows show the
// stream's end only once all of it has come through.
std::string stream(size_t bytes) {
  std::string s;
  char record[16];
  for (size_t offset = 0; offset < bytes; offset += 10) {
    std::snprintf(record, sizeof record, "%09zu ", offset);
    s += record;
  }
  return s;
}

// As tmux shows them: trailing blanks dropped.
std::string lastRows(const std::string& s) {
  auto row = [&](size_t fromEnd) {
    std::string r = s.substr(s.size() - fromEnd * kWidth, kWidth);
    return r.substr(0, r.find_last_not_of(' ') + 1);
  };
  return row(2) + "\n" + row(1) + "\n";
}

// Answers the terminal's dialogue: COM1 at 115200.
void startTerminal(TmuxSession& user) {
  user.waitFor("COM1 at 3f8");
  user.sendText("1");
  user.sendKeys("Enter");
  user.waitFor("9 - 2400");
  user.sendText("1");
  user.sendKeys("Enter");
  user.waitFor("COM1 speed 115200");
}

std::string terminalCommand(const std::string& device, const std::string& program, const std::string& pidFile) {
  // pcrun starts the program in its own process: the shell's id is its id.
  return "echo $$ > " + pidFile + "; exec " + testsupport::builtProgram("pcrun") + " --com1 " + device + " " + program;
}

int openFarEnd(const std::string& device) {
  int fd = open(device.c_str(), O_RDWR | O_NOCTTY);
  termios line{};
  tcgetattr(fd, &line);
  cfmakeraw(&line);
  cfsetspeed(&line, B115200);
  tcsetattr(fd, TCSANOW, &line);
  return fd;
}

// The processor seconds (user and system) the process has used.
double cpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i)
    if (i == 14 || i == 15) ticks += std::stol(field);
  return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

pid_t readPid(const std::string& file) {
  pid_t pid = 0;
  std::ifstream(file) >> pid;
  return pid;
}

void comchatReceiving() {
  SocatPair cable;
  std::string pidFile = cable.end(0) + ".pid";
  TmuxSession comchat(terminalCommand(cable.end(0), "comchat", pidFile), kWidth, 25);
  startTerminal(comchat);
  int far = openFarEnd(cable.end(1));
  std::string bytes = stream(kStreamBytes);
  std::string expected = lastRows(bytes);
  double cpuBefore = cpuSeconds(readPid(pidFile));
  auto start = Clock::now();
  std::thread sender([&] {
    for (size_t sent = 0; sent < bytes.size();) {
      ssize_t n = write(far, bytes.data() + sent, bytes.size() - sent);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
  });
  bool complete = false;
  auto deadline = start + std::chrono::seconds(120);
  while (!complete && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::string screen = comchat.capture();
    complete = screen.find(expected) != std::string::npos;
  }
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  double cpu = cpuSeconds(readPid(pidFile)) - cpuBefore;
  sender.join();
  close(far);
  if (!complete) {
    std::printf("comchat at 115200: the stream's end never showed as sent (bytes lost, or too slow)\n");
    return;
  }
  std::printf("comchat at 115200: %zu bytes received without loss in %.2f s: %.0f bytes/s "
              "(a 16550 at 115200: 11520), %.0f %% of a processor\n",
              kStreamBytes, seconds, kStreamBytes / seconds, 100.0 * cpu / seconds);
}

// The processor share of a terminal left `what`: at its split screen, or
// at the first question when `answer` is false.
void idle(const std::string& program, bool answer, const char* what) {
  SocatPair cable;
  std::string pidFile = cable.end(0) + ".pid";
  TmuxSession user(terminalCommand(cable.end(0), program, pidFile), kWidth, 25);
  if (answer) startTerminal(user);
  else user.waitFor("COM1 at 3f8");
  int far = openFarEnd(cable.end(1));  // open, silent: comwatch's probes go unanswered
  pid_t pid = readPid(pidFile);
  double before = cpuSeconds(pid);
  std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
  double used = cpuSeconds(pid) - before;
  close(far);
  std::printf("%s %s over a tty: %.2f %% of a processor over %d s\n", program.c_str(), what,
              100.0 * used / kIdleSeconds, kIdleSeconds);
}

// Keys typed on comchat's own terminal, each once the last one's byte has
// reached the far end and a pause has let comchat settle into its idle poll.
// The line is a pseudo-terminal whose master is the far end, with nothing
// between (socat would add its own wake-ups).
void typedKeyLatency() {
  int far = -1, near = -1;
  if (openpty(&far, &near, nullptr, nullptr, nullptr) != 0) return;
  fcntl(far, F_SETFL, O_NONBLOCK);
  testsupport::PtyProcess user({testsupport::builtProgram("pcrun"), "--com1", ttyname(near), "comchat"});
  user.waitFor("COM1 at 3f8");
  user.type("1\r");
  user.waitFor("9 - 2400");
  user.type("1\r");
  user.waitFor("COM1 speed 115200");
  std::vector<double> echoed, beyond;
  for (int key = 0; key < kTypedKeys; ++key) {
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    user.drain(0);
    size_t shownBefore = user.shown.size();
    char typed = static_cast<char>('a' + key % 26), got = 0;
    auto start = Clock::now();
    user.type(std::string(1, typed));
    while (user.shown.size() == shownBefore) user.drain(5000);  // the echo in the send area
    auto echo = Clock::now();
    // Asleep through most of the pause, then watching the line: the
    // benchmark's own wake-up stays out of the figure.
    std::this_thread::sleep_until(echo + kPutCharPause - std::chrono::milliseconds(1));
    while (read(far, &got, 1) != 1 && errno == EAGAIN) {
    }
    if (got != typed) break;
    echoed.push_back(std::chrono::duration<double, std::micro>(echo - start).count());
    beyond.push_back(std::chrono::duration<double, std::micro>(Clock::now() - echo - kPutCharPause).count());
  }
  close(far);
  close(near);
  if (beyond.size() != kTypedKeys) {
    std::printf("a typed key at comchat: a key never reached the far end\n");
    return;
  }
  auto median = [](std::vector<double>& v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  auto p99 = [](std::vector<double>& v) {
    std::sort(v.begin(), v.end());
    return v[v.size() * 99 / 100];
  };
  std::printf("a key typed at an idle comchat (%d keys): echoed after %.0f us (median), %.0f us (99th "
              "percentile); its byte reaches the far end %.0f us, %.0f us after PutChar's 50 ms pause\n",
              kTypedKeys, median(echoed), p99(echoed), median(beyond), p99(beyond));
}

}  // namespace

int main() {
  if (!testsupport::tmuxAvailable() || !testsupport::socatAvailable()) {
    std::printf("serial device benchmark: needs tmux and socat\n");
    return 0;
  }
  comchatReceiving();
  idle("comchat", true, "idle at its split screen");
  idle("comwatch", true, "idle at its split screen");
  idle("comchat", false, "at its first question");
  typedKeyLatency();
  return 0;
}
