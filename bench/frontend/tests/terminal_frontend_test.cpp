// pcbench on a user's terminal: tmux shows what the bench drew and types
// into it; without a usable terminal the bench says why in one line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_harness.h"
#include "tmux_session.h"

namespace {

using testsupport::builtProgram;

TEST(TerminalFrontend, DrawsTheFocusedProgramWithThePanelAndLeavesOnCtrlRightBracket) {
  if (!testsupport::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  std::filesystem::path out = std::filesystem::temp_directory_path() / ("frontend-" + std::to_string(getpid()));
  testsupport::TmuxSession tmux("env -u LC_ALL -u LANG " + builtProgram("pcbench") + " --interactive --line 1:1-2:1 --out " +
                                    out.string() + " comchat comchat",
                                110, 30);
  ASSERT_TRUE(tmux.waitFor("program 1 of 2")) << tmux.capture();
  EXPECT_TRUE(tmux.waitFor("COM1 at 3f8")) << tmux.capture();
  EXPECT_NE(tmux.capture().find("Выберите используемый порт:"), std::string::npos) << tmux.capture();
  tmux.sendKeys("1 C-t");
  EXPECT_TRUE(tmux.waitFor("program 2 of 2")) << tmux.capture();
  tmux.sendKeys("C-]");
  EXPECT_EQ(tmux.waitForEnd(), 0);
  std::string shown = tmux.capture();
  // Both programs' last screens printed after the terminal was restored.
  EXPECT_NE(shown.find("--- program 2: comchat"), std::string::npos) << shown;
  EXPECT_NE(shown.find("[comchat ended: stopped, the user left the bench"), std::string::npos) << shown;
  EXPECT_TRUE(std::filesystem::exists(out / "program-2.json"));
  std::filesystem::remove_all(out);
}

std::string errorsOf(const std::string& environment, int& status) {
  std::string command = "env " + environment + " " + builtProgram("pcbench") + " --interactive lptrecv 2>&1 </dev/null";
  std::string output;
  std::FILE* pipe = popen(command.c_str(), "r");
  std::array<char, 512> buffer;
  for (size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) output.append(buffer.data(), got);
  status = pclose(pipe);
  return output;
}

TEST(TerminalFrontend, WithoutAUsableTerminalOneLineSaysWhyAndWhatRunsWithoutOne) {
  struct Case {
    const char* environment;
    const char* line;
  };
  const Case cases[] = {
      {"-u TERM", "pcbench: TERM is not set, so the terminal's type is unknown; --keys or --batch runs without a "
                  "terminal\n"},
      {"TERM=no-such-terminal", "pcbench: the terminal type \"no-such-terminal\" (TERM) is unknown here: no "
                                "terminfo entry; --keys or --batch runs without a terminal\n"},
      {"TERM=xterm setsid -w", "pcbench: no terminal to show the screen on (/dev/tty: No such device or "
                                          "address); --keys or --batch runs without a terminal\n"},
  };
  for (const Case& c : cases) {
    int status = 0;
    EXPECT_EQ(errorsOf(c.environment, status), c.line) << c.environment;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.environment << ": status " << status;
  }
}

}  // namespace
