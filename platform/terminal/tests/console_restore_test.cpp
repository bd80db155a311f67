// The terminal comes back as it was found, the last screen left on it as
// text, whichever way the console's process ends.
#include <curses.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <term.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "pty_probe.h"

namespace platform {
namespace {

constexpr const char* kScreenShown = "╔═╗ ready";  // the probe has drawn its screen
// Compared with everything after the switch back, so one extra or missing byte fails the test.
constexpr const char* kLastScreen = "Привет, probe\r\n╔═╗ ready\r\n";

// How the probe's terminal type leaves the alternate screen, from terminfo.
std::string leaveAlternateScreen() {
  int status = 0;
  // Given a status pointer, setupterm returns an error; with a null one it would print a message
  // and exit the test program.
  if (setupterm("xterm-256color", STDOUT_FILENO, &status) != OK) return "(no terminfo entry)";
  // Copied into a string because del_curterm frees the terminal data the pointer refers to.
  std::string rmcup = tigetstr("rmcup");
  del_curterm(cur_term);
  return rmcup;
}

// Everything the probe wrote after it left the alternate screen for good.
std::string afterRestore(const std::string& output) {
  // Looked up once, for the type that PtyProbe uses by default; a probe on another type would need
  // its own sequence.
  static const std::string leave = leaveAlternateScreen();
  // Searches from the end, so if the sequence occurs more than once, only the text after the last
  // one counts.
  size_t at = output.rfind(leave);
  return at == std::string::npos ? "(never left the alternate screen)" : output.substr(at + leave.size());
}

// Call it after probe.wait(), which reads the output up to the probe's end; earlier, the last
// screen could still be incomplete.
void expectRestoredWithLastScreen(const PtyProbe& probe) {
  EXPECT_TRUE(sameSettings(probe.before(), probe.now())) << "terminal settings differ from those found";
  EXPECT_EQ(afterRestore(probe.output()), kLastScreen);
}

struct SignalCase {
  int signal;
  const char* name;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the struct's
// raw bytes.
void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class ConsoleRestoreOnSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(ConsoleRestoreOnSignal, RestoresThenDiesOfTheSignal) {
  PtyProbe probe({"wait"});
  // The signal must not be sent before the screen is up, or it could hit a probe that has not yet
  // changed the terminal.
  ASSERT_TRUE(probe.readUntil(kScreenShown)) << probe.output();
  // Without this check, a console that never touched the settings would pass the comparison at the
  // end.
  EXPECT_FALSE(sameSettings(probe.before(), probe.now())) << "the console never switched the terminal";
  kill(probe.pid(), GetParam().signal);
  int status = probe.wait();
  // The probe must die of the signal itself: catching SIGINT and exiting with 130 would fail here.
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), GetParam().signal);
  expectRestoredWithLastScreen(probe);
}

// The last argument names each case after its signal, so one can be picked by a filter ending in
// /SIGINT; the names must stay unique.
INSTANTIATE_TEST_SUITE_P(Signals, ConsoleRestoreOnSignal,
                         ::testing::Values(SignalCase{SIGINT, "SIGINT"}, SignalCase{SIGTERM, "SIGTERM"},
                                           SignalCase{SIGHUP, "SIGHUP"}, SignalCase{SIGQUIT, "SIGQUIT"},
                                           SignalCase{SIGSEGV, "SIGSEGV"}, SignalCase{SIGABRT, "SIGABRT"},
                                           SignalCase{SIGPIPE, "SIGPIPE"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConsoleRestore, CtrlRightBracketLeavesAtOnce) {
  PtyProbe probe({"wait"});  // the probe reads no key: the terminal itself interrupts it
  ASSERT_TRUE(probe.readUntil(kScreenShown)) << probe.output();
  probe.type("\x1d");
  int status = probe.wait();
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  // 130 is 128 + 2, the shell's status for a program ended by SIGINT, but here it comes from an
  // ordinary exit.
  EXPECT_EQ(WEXITSTATUS(status), 130);
  expectRestoredWithLastScreen(probe);
}

TEST(ConsoleRestore, ACrashFromWithinRestoresAndStillDies) {
  // No signal is sent from the test here; the probe brings about its own SIGABRT.
  PtyProbe probe({"abort"});
  ASSERT_TRUE(probe.readUntil(kScreenShown)) << probe.output();
  int status = probe.wait();
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGABRT);
  expectRestoredWithLastScreen(probe);
}

TEST(ConsoleRestore, OnEveryOrdinaryEnd) {
  for (const char* way : {"exit", "return", "terminate"}) {
    // A new probe and terminal for each way, so no settings or output carry over from the one
    // before.
    PtyProbe probe({way});
    ASSERT_TRUE(probe.readUntil(kScreenShown)) << way << ": " << probe.output();
    int status = probe.wait();
    ASSERT_TRUE(WIFEXITED(status)) << way << ": status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << way;
    // Adds the way to failures reported inside the helper, whose own messages do not name it.
    SCOPED_TRACE(way);
    expectRestoredWithLastScreen(probe);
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
    // Told to wait, yet it has to end by itself with status 1; there is no screen to read for
    // first.
    PtyProbe probe({"wait"}, type);
    int status = probe.wait();
    ASSERT_TRUE(WIFEXITED(status)) << type;
    EXPECT_EQ(WEXITSTATUS(status), 1) << type;
    // The message must be the whole output, so even a single control sequence sent to the terminal
    // fails.
    EXPECT_EQ(probe.output(), line);
    EXPECT_TRUE(sameSettings(probe.before(), probe.now())) << type;
  }
}

}  // namespace
}  // namespace platform
