// The terminal comes back as it was found, the last screen left on it as
// text and a line that says how the process ended, whichever way it ends.
#include <curses.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <term.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <string>

#include "pty_process.h"

namespace platform {
namespace {

using testsupport::PtyProcess;

// console_probe with `args`.
std::vector<std::string> probeCommand(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {CONSOLE_PROBE};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// Its terminal: 100 by 30, of type `termType`, the locale unset, standard
// error on the terminal.
testsupport::PtyOptions probeTerminal(const char* termType = "xterm-256color") {
  return {{std::string("TERM=") + termType, "LC_ALL", "LC_CTYPE", "LANG", "ESCDELAY"}, 30, 100, false};
}

constexpr const char* kScreenShown = "╔═╗ ready";  // the probe has drawn its screen
constexpr const char* kLastScreen = "Привет, probe\r\n╔═╗ ready\r\n";

// How the probe's terminal type leaves the alternate screen, from terminfo.
std::string leaveAlternateScreen() {
  int status = 0;
  if (setupterm("xterm-256color", STDOUT_FILENO, &status) != OK) return "(no terminfo entry)";
  std::string rmcup = tigetstr("rmcup");
  del_curterm(cur_term);
  return rmcup;
}

// Everything the probe wrote after it left the alternate screen for good.
std::string afterRestore(const std::string& output) {
  static const std::string leave = leaveAlternateScreen();
  size_t at = output.rfind(leave);
  return at == std::string::npos ? "(never left the alternate screen)" : output.substr(at + leave.size());
}

// "12.345678 s]" and the line's end.
bool isEndLineTime(const std::string& text) {
  size_t point = text.find('.');
  if (point == 0 || point == std::string::npos || text.size() < point + 7 || text.substr(point + 7) != " s]\r\n")
    return false;
  for (size_t i = 0; i < point + 7; ++i)
    if (i != point && !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

// `how`: the end line's words before its time.
void expectRestoredWithLastScreen(const PtyProcess& probe, const std::string& how) {
  EXPECT_TRUE(probe.settingsAsFound()) << "terminal settings differ from those found";
  std::string after = afterRestore(probe.shown);
  std::string start = std::string(kLastScreen) + "[console_probe ended: " + how + ", at ";
  EXPECT_EQ(after.rfind(start, 0), 0u) << after;
  // One line more, ended by a time with six decimals.
  std::string rest = after.size() > start.size() ? after.substr(start.size()) : "";
  EXPECT_TRUE(isEndLineTime(rest)) << after;
}

struct SignalCase {
  int signal;
  const char* name;
  const char* description;  // as the C library names it
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class ConsoleRestoreOnSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(ConsoleRestoreOnSignal, RestoresThenDiesOfTheSignal) {
  PtyProcess probe(probeCommand({"wait"}), probeTerminal());
  ASSERT_TRUE(probe.waitFor(kScreenShown)) << probe.shown;
  EXPECT_FALSE(probe.settingsAsFound()) << "the console never switched the terminal";
  kill(probe.pid(), GetParam().signal);
  probe.finish();
  EXPECT_EQ(probe.signal, GetParam().signal) << "status " << probe.status;
  expectRestoredWithLastScreen(probe, std::string("signal, ") + GetParam().description);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, ConsoleRestoreOnSignal,
    ::testing::Values(SignalCase{SIGINT, "SIGINT", "Interrupt"}, SignalCase{SIGTERM, "SIGTERM", "Terminated"},
                      SignalCase{SIGHUP, "SIGHUP", "Hangup"}, SignalCase{SIGQUIT, "SIGQUIT", "Quit"},
                      SignalCase{SIGSEGV, "SIGSEGV", "Segmentation fault"}, SignalCase{SIGABRT, "SIGABRT", "Aborted"},
                      SignalCase{SIGPIPE, "SIGPIPE", "Broken pipe"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConsoleRestore, CtrlRightBracketLeavesAtOnce) {
  // The probe reads no key: the terminal itself interrupts it.
  PtyProcess probe(probeCommand({"wait"}), probeTerminal());
  ASSERT_TRUE(probe.waitFor(kScreenShown)) << probe.shown;
  probe.type("\x1d");
  probe.finish();
  ASSERT_EQ(probe.signal, 0) << "status " << probe.status;
  EXPECT_EQ(probe.status, 130);
  expectRestoredWithLastScreen(probe, "stopped, the user left with Ctrl-]");
}

TEST(ConsoleRestore, ACrashFromWithinRestoresAndStillDies) {
  PtyProcess probe(probeCommand({"abort"}), probeTerminal());
  ASSERT_TRUE(probe.waitFor(kScreenShown)) << probe.shown;
  probe.finish();
  EXPECT_EQ(probe.signal, SIGABRT) << "status " << probe.status;
  expectRestoredWithLastScreen(probe, "signal, Aborted");
}

TEST(ConsoleRestore, OnEveryOrdinaryEnd) {
  // Returning from main ends in exit; the immediate termination says so.
  for (auto [way, how] : {std::pair{"exit", "exit"}, {"return", "exit"}, {"terminate", "terminated"}}) {
    PtyProcess probe(probeCommand({way}), probeTerminal());
    ASSERT_TRUE(probe.waitFor(kScreenShown)) << way << ": " << probe.shown;
    probe.finish();
    ASSERT_EQ(probe.signal, 0) << way << ": status " << probe.status;
    EXPECT_EQ(probe.status, 0) << way;
    SCOPED_TRACE(way);
    expectRestoredWithLastScreen(probe, how);
  }
}

TEST(ConsoleRestore, AnUnusableTerminalTypeChangesNothing) {
  const std::pair<const char*, const char*> cases[] = {
      {"no-such-terminal", "console_probe: the terminal type \"no-such-terminal\" (TERM) is unknown here: no "
                           "terminfo entry\r\n"},
      {"dumb", "console_probe: the terminal type \"dumb\" (TERM) cannot place the cursor, so the screen cannot be "
               "drawn\r\n"},
  };
  for (auto [type, line] : cases) {
    PtyProcess probe(probeCommand({"wait"}), probeTerminal(type));
    probe.finish();
    ASSERT_EQ(probe.signal, 0) << type;
    EXPECT_EQ(probe.status, 1) << type;
    EXPECT_EQ(probe.shown, line);
    EXPECT_TRUE(probe.settingsAsFound()) << type;
  }
}

}  // namespace
}  // namespace platform
