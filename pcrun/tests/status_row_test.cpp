// What pcrun shows beside the program: the way out and each device with its
// state, on the row under the screen or, on a terminal of exactly 25 rows,
// on its status line; and after the program, how it ended. tmux is the
// user's terminal, socat the serial device.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "bench_harness.h"
#include "port_dialogue_keys.h"
#include "socat_pair.h"
#include "tmux_session.h"

namespace {

using testsupport::SocatPair;
using testsupport::TmuxSession;

std::string pcrunComchat(const std::string& device) {
  return "env -u LC_ALL -u LANG " + testsupport::builtProgram("pcrun") + " --com1 " + device + " comchat";
}

std::vector<std::string> rowsOf(const std::string& captured) {
  std::vector<std::string> rows;
  std::istringstream in(captured);
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  return rows;
}

// The window's 26th row (capture() gives a few rows above the window too,
// when the shell scrolled; none here).
std::string row26(TmuxSession& tmux) {
  std::vector<std::string> rows = rowsOf(tmux.capture());
  return rows.size() >= 26 ? rows[25] : "";
}

template <class Shown>
bool waitUntil(Shown shown) {
  for (int tries = 0; tries < 250; ++tries) {
    if (shown()) return true;
    usleep(20000);
  }
  return false;
}

class StatusRow : public testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::tmuxAvailable() || !testsupport::socatAvailable()) GTEST_SKIP() << "needs tmux and socat";
  }
};

TEST_F(StatusRow, UnderTheScreenFollowsTheLineAndTheEndLineFollowsTheLastScreen) {
  SocatPair cable;
  TmuxSession tmux(pcrunComchat(cable.end(0)), 80, 26);
  const std::string before = "Ctrl-] leaves  COM1 " + cable.end(0);
  ASSERT_TRUE(waitUntil([&] { return row26(tmux) == before; })) << tmux.capture();
  testsupport::choosePort(tmux, "5");
  // The speed and frame the program set, once it has set them.
  EXPECT_TRUE(waitUntil([&] { return row26(tmux) == before + " 9600 8N1"; })) << tmux.capture();
  // The device gone: the row says so without a key or a write of the program.
  cable.stop();
  EXPECT_TRUE(waitUntil([&] { return row26(tmux) == "Ctrl-] leaves  COM1 unplugged, waiting for " + cable.end(0); }))
      << tmux.capture();
  tmux.sendKeys("Escape");
  ASSERT_TRUE(tmux.waitFor("Для выхода нажмите любую клавишу")) << tmux.capture();
  tmux.sendText("x");
  EXPECT_EQ(tmux.waitForEnd(), 0);
  std::vector<std::string> rows = rowsOf(tmux.capture());
  // The last screen down to its last row with text (the receive area's
  // title), then the end line; the status row is not left behind.
  auto endLine =
      std::find_if(rows.begin(), rows.end(), [](const std::string& r) { return r.find("[comchat ended") == 0; });
  ASSERT_NE(endLine, rows.end()) << tmux.capture();
  EXPECT_EQ(endLine->rfind("[comchat ended: exit, at ", 0), 0u) << *endLine;
  EXPECT_EQ(endLine[-1], "          Прием") << tmux.capture();
  EXPECT_NE(std::find(rows.begin(), endLine, "Для выхода нажмите любую клавишу..."), endLine) << tmux.capture();
  EXPECT_EQ(tmux.capture().find("Ctrl-] leaves"), std::string::npos) << tmux.capture();
}

// At exactly 80 by 25 there is no row under the screen: tmux's status line is
// the window's title.
TEST_F(StatusRow, OnTheStatusLineOfATerminalOf25RowsAndCtrlRightBracketSaysItLeft) {
  SocatPair cable;
  TmuxSession tmux("TERM=tmux-256color " + pcrunComchat(cable.end(0)), 80, 25);
  const std::string before = "Ctrl-] leaves  COM1 " + cable.end(0);
  auto title = [&] {
    std::string text = tmux.title();
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  };
  ASSERT_TRUE(waitUntil([&] { return title() == before; })) << title();
  testsupport::choosePort(tmux, "1");
  EXPECT_TRUE(waitUntil([&] { return title() == before + " 115200 8N1"; })) << title();
  EXPECT_EQ(tmux.capture().find("Ctrl-] leaves"), std::string::npos) << tmux.capture();
  tmux.sendKeys("C-]");
  EXPECT_EQ(tmux.waitForEnd(), 130);
  EXPECT_TRUE(tmux.waitFor("[comchat ended: stopped, the user left with Ctrl-], at ")) << tmux.capture();
  // The status line is given back empty.
  EXPECT_TRUE(waitUntil([&] { return title().find("Ctrl-]") == std::string::npos; })) << title();
}

}  // namespace
