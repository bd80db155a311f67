// The terminals on pcrun's --com mapping in real time, over a pseudo-terminal
// pair made by socat: against picocom, a serial program nobody here wrote,
// and against each other, with tmux as the users' terminals.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
