// The terminals on pcrun's --com mapping in real time, over a pseudo-terminal
// pair made by socat: against picocom, a serial program nobody here wrote,
// and against each other, with tmux as the users' terminals.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "bench_harness.h"
#include "port_dialogue_keys.h"
#include "shell_command.h"
#include "socat_pair.h"
#include "tmux_session.h"

namespace {

using testsupport::SocatPair;
using testsupport::choosePort;
using testsupport::TmuxSession;

std::string pcrunOn(const std::string& device, const std::string& program) {
  return testsupport::builtProgram("pcrun") + " --com1 " + device + " " + program;
}

// What `stty -F` says of the tty's speed: "9600" from "speed 9600 baud; ...".
std::string sttySpeed(const std::string& device) {
  std::string text = testsupport::runCommand("stty -F " + device + " speed 2>&1").output;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// Waits until a process other than socat (which keeps both ends open
// itself) holds the tty that `link` points to open, as a program does once
// it has found its device back; false after 5 s.
bool openedByAProgram(const std::string& link) {
  namespace fs = std::filesystem;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  do {
    std::error_code failed;
    fs::path tty = fs::canonical(link, failed);
    for (const auto& process : fs::directory_iterator("/proc", failed)) {
      std::ifstream comm(process.path() / "comm");
      std::string name;
      if (!std::getline(comm, name) || name == "socat") continue;
      for (const auto& fd : fs::directory_iterator(process.path() / "fd", failed))
        if (!failed && fs::read_symlink(fd.path(), failed) == tty) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

// picocom and comchat each type a line that the other then shows.
void talkBothWays(TmuxSession& picocom, TmuxSession& comchat, const std::string& fromPicocom,
                  const std::string& toPicocom) {
  ASSERT_TRUE(picocom.waitFor("Terminal ready")) << picocom.capture();
  picocom.sendText(fromPicocom);
  EXPECT_TRUE(comchat.waitFor(fromPicocom)) << comchat.capture();
  comchat.sendText(toPicocom);
  EXPECT_TRUE(picocom.waitFor(toPicocom)) << picocom.capture();
}

// Esc, then a key at the closing question: the terminal ends with status 0.
void leave(TmuxSession& terminal) {
  terminal.sendKeys("Escape");
  ASSERT_TRUE(terminal.waitFor("Для выхода нажмите любую клавишу")) << terminal.capture();
  terminal.sendText("x");
  EXPECT_EQ(terminal.waitForEnd(), 0);
}

// The far end of the cable as a raw line, as a serial program opens it.
int openRaw(const std::string& device) {
  int fd = open(device.c_str(), O_RDWR | O_NOCTTY);
  termios line{};
  tcgetattr(fd, &line);
  cfmakeraw(&line);
  tcsetattr(fd, TCSANOW, &line);
  return fd;
}

// The next byte on `fd`, or -1 when none comes within a few seconds.
int nextByte(int fd) {
  pollfd ready{fd, POLLIN, 0};
  char byte = 0;
  if (poll(&ready, 1, 5000) != 1 || read(fd, &byte, 1) != 1) return -1;
  return static_cast<unsigned char>(byte);
}

class SerialDevices : public testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::tmuxAvailable() || !testsupport::socatAvailable() ||
        std::system("picocom --help >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "needs tmux, socat and picocom";
  }
};

TEST_F(SerialDevices, ComchatAndPicocomTalkAtTheSpeedTheDivisorSets) {
  SocatPair cable;
  TmuxSession comchat(pcrunOn(cable.end(0), "comchat"), 80, 25);
  choosePort(comchat, "5");
  ASSERT_TRUE(comchat.waitFor("COM1 speed 9600")) << comchat.capture();
  EXPECT_EQ(sttySpeed(cable.end(0)), "9600");

  TmuxSession picocom("picocom -b 9600 " + cable.end(1), 80, 25);
  talkBothWays(picocom, comchat, "from picocom", "to picocom");
  leave(comchat);
  std::string last = comchat.capture();
  EXPECT_NE(last.find("COM1 speed 9600"), std::string::npos) << last;
  EXPECT_NE(last.find("from picocom"), std::string::npos) << last;
}

// socat stopped and started again at the same links: the cable pulled out
// of two adapters and plugged back, under a running comchat.
TEST_F(SerialDevices, ComchatCarriesTheLineAgainWhenItsDeviceIsBackAtItsPath) {
  SocatPair cable;
  TmuxSession comchat(pcrunOn(cable.end(0), "comchat"), 100, 26);  // the row under the screen shows the device
  choosePort(comchat, "5");
  ASSERT_TRUE(comchat.waitFor("COM1 speed 9600")) << comchat.capture();
  {
    TmuxSession picocom("picocom -b 9600 " + cable.end(1), 80, 25);
    talkBothWays(picocom, comchat, "first picocom", "to the first");
  }

  cable.stop();
  comchat.sendText("lost");  // typed on a dead line: dropped, not kept for later
  EXPECT_TRUE(comchat.waitFor("COM1 unplugged, waiting for " + cable.end(0) + ", 4 bytes dropped"))
      << comchat.capture();
  cable.start();
  TmuxSession picocom("picocom -b 9600 " + cable.end(1), 80, 25);
  talkBothWays(picocom, comchat, "second picocom", "to the second");
  EXPECT_TRUE(comchat.waitFor("COM1 " + cable.end(0) + " 9600 8N1, back at ")) << comchat.capture();
  EXPECT_EQ(sttySpeed(cable.end(0)), "9600");  // the UART's speed on the new tty
  EXPECT_EQ(picocom.capture().find("lost"), std::string::npos) << picocom.capture();
  leave(comchat);
}

size_t outagesShown(TmuxSession& side) {
  std::string screen = side.capture();
  size_t count = 0;
  for (size_t at = screen.find("Обрыв!!!"); at != std::string::npos; at = screen.find("Обрыв!!!", at + 1)) ++count;
  return count;
}

TEST_F(SerialDevices, TwoComwatchReportEachOutageOnceAndCarryOnWhenTheLineIsBack) {
  SocatPair cable;
  TmuxSession left(pcrunOn(cable.end(0), "comwatch"), 80, 25);
  TmuxSession right(pcrunOn(cable.end(1), "comwatch"), 80, 25);
  choosePort(left, "1");
  choosePort(right, "1");
  ASSERT_TRUE(left.waitFor("COM1 speed 115200")) << left.capture();
  ASSERT_TRUE(right.waitFor("COM1 speed 115200")) << right.capture();

  // Both probing, both answering: a few seconds, many outage times over.
  EXPECT_FALSE(left.waitFor("Обрыв!!!")) << left.capture();
  EXPECT_EQ(outagesShown(right), 0u) << right.capture();

  cable.stop();
  EXPECT_TRUE(left.waitFor("Обрыв!!!")) << left.capture();
  EXPECT_TRUE(right.waitFor("Обрыв!!!")) << right.capture();
  left.waitFor("never shown");  // five seconds more of silence
  EXPECT_EQ(outagesShown(left), 1u) << left.capture();
  EXPECT_EQ(outagesShown(right), 1u) << right.capture();

  // Back: both reopen their ends, the probes are answered again, and typed
  // bytes get through.
  cable.start();
  ASSERT_TRUE(openedByAProgram(cable.end(0)));
  ASSERT_TRUE(openedByAProgram(cable.end(1)));
  left.sendText("left again");
  EXPECT_TRUE(right.waitFor("left again")) << right.capture();
  right.sendText("right again");
  EXPECT_TRUE(left.waitFor("right again")) << left.capture();
  // A comwatch's probe count runs on through an outage and only a NUL right
  // after a probe clears it, so as the line comes back it may report the
  // outage a second time, by its own rules. Once it has settled, the count
  // of messages holds still.
  left.waitFor("never shown");
  size_t leftBefore = outagesShown(left), rightBefore = outagesShown(right);
  left.waitFor("never shown");
  EXPECT_EQ(outagesShown(left), leftBefore) << left.capture();
  EXPECT_EQ(outagesShown(right), rightBefore) << right.capture();

  // A second outage is one more message.
  cable.stop();
  for (auto [side, before] : {std::pair{&left, leftBefore}, std::pair{&right, rightBefore}}) {
    for (int waits = 0; waits < 3 && outagesShown(*side) == before; ++waits) side->waitFor("never shown");
    EXPECT_EQ(outagesShown(*side), before + 1) << side->capture();
  }
  left.waitFor("never shown");  // five seconds more of silence
  EXPECT_EQ(outagesShown(left), leftBefore + 1) << left.capture();
  EXPECT_EQ(outagesShown(right), rightBefore + 1) << right.capture();
  leave(left);  // both still running until asked to end
  leave(right);
}

// comchat at its split screen with nothing on the line spends its time
// waiting on the tty and the terminal: what comes meanwhile is all taken,
// in order, a lone byte, a burst larger than a 16550's FIFO, a typed key.
TEST_F(SerialDevices, AComchatWaitingForTheLineMissesNothing) {
  SocatPair cable;
  TmuxSession comchat(pcrunOn(cable.end(0), "comchat"), 80, 25);
  choosePort(comchat, "1");
  ASSERT_TRUE(comchat.waitFor("COM1 speed 115200")) << comchat.capture();
  int far = openRaw(cable.end(1));
  ASSERT_GE(far, 0);
  auto idleAWhile = [] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); };

  idleAWhile();
  ASSERT_EQ(write(far, "A", 1), 1);
  idleAWhile();
  ASSERT_EQ(write(far, "B", 1), 1);
  EXPECT_TRUE(comchat.waitFor("AB")) << comchat.capture();

  // Twenty rows' worth at once, each record its own number: the receive
  // area's rows, joined, must end the stream exactly.
  std::string stream = "AB";
  char record[81];
  for (int r = 0; r < 20; ++r) {
    std::snprintf(record, sizeof record, "row%02d-%074d", r, r);
    stream += record;
  }
  stream += "END";
  idleAWhile();
  ASSERT_EQ(write(far, stream.data() + 2, stream.size() - 2), static_cast<ssize_t>(stream.size() - 2));
  ASSERT_TRUE(comchat.waitFor("END")) << comchat.capture();
  std::string screen = comchat.capture(), received;
  size_t area = screen.find("Прием");
  ASSERT_NE(area, std::string::npos) << screen;
  for (size_t line = screen.find('\n', area) + 1, end; line < screen.size(); line = end + 1) {
    end = screen.find('\n', line);
    if (end == std::string::npos) end = screen.size();
    received += screen.substr(line, end - line);
  }
  ASSERT_GE(received.size(), 800u) << screen;
  EXPECT_EQ(stream.substr(stream.size() - received.size()), received) << screen;

  for (char key : std::string("xyz")) {
    idleAWhile();
    comchat.sendText(std::string(1, key));
    EXPECT_EQ(nextByte(far), key);
  }

  idleAWhile();
  comchat.sendKeys("C-]");
  EXPECT_EQ(comchat.waitForEnd(), 130);
  close(far);
}

}  // namespace
