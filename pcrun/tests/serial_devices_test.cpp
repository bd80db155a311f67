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
  ASSERT_TRUE(picocom.waitFor("Terminal ready")) << picocom.capture();
  picocom.sendText("from picocom");
  EXPECT_TRUE(comchat.waitFor("from picocom")) << comchat.capture();
  comchat.sendText("to picocom");
  EXPECT_TRUE(picocom.waitFor("to picocom")) << picocom.capture();

  comchat.sendKeys("Escape");
  ASSERT_TRUE(comchat.waitFor("Для выхода нажмите любую клавишу")) << comchat.capture();
  comchat.sendText("x");
  EXPECT_EQ(comchat.waitForEnd(), 0);
  std::string last = comchat.capture();
  EXPECT_NE(last.find("COM1 speed 9600"), std::string::npos) << last;
  EXPECT_NE(last.find("from picocom"), std::string::npos) << last;
}

TEST_F(SerialDevices, TwoComwatchReportTheLinePulledOnceEach) {
  SocatPair cable;
  TmuxSession left(pcrunOn(cable.end(0), "comwatch"), 80, 25);
  TmuxSession right(pcrunOn(cable.end(1), "comwatch"), 80, 25);
  choosePort(left, "1");
  choosePort(right, "1");
  ASSERT_TRUE(left.waitFor("COM1 speed 115200")) << left.capture();
  ASSERT_TRUE(right.waitFor("COM1 speed 115200")) << right.capture();

  // Both probing, both answering: a few seconds, many outage times over.
  EXPECT_FALSE(left.waitFor("Обрыв!!!")) << left.capture();
  EXPECT_EQ(right.capture().find("Обрыв!!!"), std::string::npos) << right.capture();

  cable.stop();
  EXPECT_TRUE(left.waitFor("Обрыв!!!")) << left.capture();
  EXPECT_TRUE(right.waitFor("Обрыв!!!")) << right.capture();
  left.waitFor("never shown");  // five seconds more of silence
  for (TmuxSession* side : {&left, &right}) {
    std::string screen = side->capture();
    size_t first = screen.find("Обрыв!!!");
    EXPECT_EQ(screen.find("Обрыв!!!", first + 1), std::string::npos) << screen;
    side->sendKeys("Escape");
    EXPECT_TRUE(side->waitFor("Для выхода нажмите любую клавишу")) << side->capture();
    side->sendText("x");
    EXPECT_EQ(side->waitForEnd(), 0);  // still running until asked to end
  }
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
