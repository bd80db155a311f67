// pcbench on a user's terminal: tmux shows what the bench drew and types
// into it; without a usable terminal the bench says why in one line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bench_harness.h"
#include "shell_command.h"
#include "tmux_session.h"

namespace {

using testsupport::builtProgram;

// Both programs are named comchat, so the panel's label carries the program number. The 110
// columns exceed the 104 the panel needs.
TEST(TerminalFrontend, DrawsTheFocusedProgramWithThePanelAndLeavesOnCtrlRightBracket) {
  if (!testsupport::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  // The process id in the name keeps test processes running side by side out of each other's
  // records.
  std::filesystem::path out = std::filesystem::temp_directory_path() / ("frontend-" + std::to_string(getpid()));
  // With LC_ALL and LANG removed, the Cyrillic prompts must come out right without a locale from
  // the tester's environment.
  testsupport::TmuxSession tmux("env -u LC_ALL -u LANG " + builtProgram("pcbench") + " --interactive --line 1:1-2:1 --out " +
                                    out.string() + " comchat comchat",
                                110, 30);
  ASSERT_TRUE(tmux.waitFor("comchat 1  (program 1 of 2)")) << tmux.capture();
  EXPECT_TRUE(tmux.waitFor("Выберите используемый порт:")) << tmux.capture();
  EXPECT_NE(tmux.capture().find("COM1 at 3f8"), std::string::npos) << tmux.capture();
  EXPECT_TRUE(tmux.waitFor("linked to 2:1")) << tmux.capture();
  // The 1 goes to the first program; the bench keeps Ctrl-T for itself and moves the focus from
  // index 0 to (0 + 1) % 2 = 1.
  tmux.sendKeys("1 C-t");
  EXPECT_TRUE(tmux.waitFor("comchat 2  (program 2 of 2)")) << tmux.capture();
  tmux.sendKeys("C-]");
  EXPECT_EQ(tmux.waitForEnd(), 0);
  // Captured only after the end, so that it holds the printed final screens and not the last drawn
  // panel.
  std::string shown = tmux.capture();
  // Both programs' last screens printed after the terminal was restored.
  EXPECT_NE(shown.find("--- program 2: comchat"), std::string::npos) << shown;
  EXPECT_NE(shown.find("[comchat ended: stopped, the user left the bench"), std::string::npos) << shown;
  // Ctrl-] has to end the run in the ordinary way, with the records written, for this file to
  // exist.
  EXPECT_TRUE(std::filesystem::exists(out / "program-2.json"));
  std::filesystem::remove_all(out);
}

// A newline at the very end adds no empty row, so back() is the last captured line. Empty text
// gives no rows, and back() must not be called then.
std::vector<std::string> rowsOf(const std::string& captured) {
  std::vector<std::string> rows;
  std::istringstream in(captured);
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  return rows;
}

// The terminal column of a byte of a UTF-8 row.
size_t columnOf(const std::string& row, size_t byte) {
  size_t column = 0;
  // Continuation bytes (10xxxxxx) add nothing, so a two-byte Cyrillic letter counts as one column:
  // after one such letter, byte 2 is column 1. This holds for characters one column wide.
  for (size_t i = 0; i < byte; ++i) column += (static_cast<unsigned char>(row[i]) & 0xC0) != 0x80;
  return column;
}

// The result starts with env, so a caller can put a variable assignment in front of it. The
// arguments go in unquoted and are split by the shell.
std::string pcbench(const std::string& arguments) {
  return "env -u LC_ALL -u LANG " + builtProgram("pcbench") + " " + arguments;
}

TEST(TerminalFrontend, PanelShowsTheChipWithTheCellJustReadMarked) {
  if (!testsupport::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  testsupport::TmuxSession tmux(pcbench("--eeprom " SUITE_SOURCE_DIR "/demo/chip.txt cellprog"), 120, 35);
  ASSERT_TRUE(tmux.waitFor("93C46  writes")) << tmux.capture();
  EXPECT_TRUE(tmux.waitFor("waiting for a key")) << tmux.capture();
  // These are cells 0x38 to 0x3f, the last of the chip's 64 words, so the whole table has to fit
  // beside the screen. Each cell shown holds its own number twice, which lets a word identify its
  // cell.
  EXPECT_TRUE(tmux.waitFor("3838 3939 3a3a 3b3b 3c3c 3d3d 3e3e 3f3f")) << tmux.capture();
  tmux.sendKeys("1");
  // The address is typed in decimal; the panel shows the same cell as 0x0d.
  tmux.sendText("13");
  tmux.sendKeys("Enter");
  ASSERT_TRUE(tmux.waitFor("last  READ 0x0d 0x0d0d done")) << tmux.capture();
  // The carets stand under cell 13: the sixth word of the second row.
  std::vector<std::string> rows = rowsOf(tmux.capture());
  auto carets = std::find_if(rows.begin(), rows.end(), [](const std::string& r) { return r.find("^^^^") != std::string::npos; });
  ASSERT_NE(carets, rows.end()) << tmux.capture();
  // With the carets in the first row, carets - 1 below would point before the start of the vector.
  ASSERT_NE(carets, rows.begin());
  const std::string& cells = *(carets - 1);
  // Makes sure the row above the carets is the one that starts at cell 8. Cell 13 = 8 + 5 is then
  // in it, and the search for 0d0d below finds the cell itself.
  ASSERT_NE(cells.find("0808 0909"), std::string::npos) << tmux.capture();
  // Columns are compared, not byte offsets: the program's screen is to the left in the same rows,
  // and Cyrillic text there shifts the bytes of one row against the other.
  EXPECT_EQ(columnOf(*carets, carets->find("^^^^")), columnOf(cells, cells.find("0d0d"))) << tmux.capture();
  tmux.sendKeys("C-]");
  EXPECT_EQ(tmux.waitForEnd(), 0);
}

// The cut starts at 0, so it is already in force when the panel is read, and the received count is
// expected to be 0.
TEST(TerminalFrontend, PanelShowsTheLineOfATerminal) {
  if (!testsupport::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  testsupport::TmuxSession tmux(
      pcbench("--peer 1:1:" SUITE_SOURCE_DIR "/demo/peer.txt --cut 1:1@0-60 comwatch"), 120, 35);
  ASSERT_TRUE(tmux.waitFor("Выберите используемый порт:")) << tmux.capture();
  tmux.sendKeys("1 Enter");
  // Each prompt is awaited before its answer is typed, so that the 5 goes to the speed menu and
  // not to the port menu.
  ASSERT_TRUE(tmux.waitFor("Выберите скорость порта:")) << tmux.capture();
  tmux.sendKeys("5 Enter");
  EXPECT_TRUE(tmux.waitFor("9600 8N1")) << tmux.capture();
  EXPECT_TRUE(tmux.waitFor("scripted peer, CUT now")) << tmux.capture();
  EXPECT_TRUE(tmux.waitFor("far end 9600 8N1")) << tmux.capture();
  EXPECT_TRUE(tmux.waitFor("received 0")) << tmux.capture();
  EXPECT_TRUE(tmux.waitFor("overruns 0")) << tmux.capture();
  tmux.sendKeys("C-]");
  EXPECT_EQ(tmux.waitForEnd(), 0);
}

TEST(TerminalFrontend, CtrlTSkipsAProgramThatEndedAndKeysForItAreNotLostUnseen) {
  if (!testsupport::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  testsupport::TmuxSession tmux(pcbench("--frames " SUITE_SOURCE_DIR "/demo/frames.txt lptrecv cellprog"), 120, 35);
  ASSERT_TRUE(tmux.waitFor("lptrecv  (program 1 of 2)")) << tmux.capture();
  EXPECT_TRUE(tmux.waitFor("frames sent ")) << tmux.capture();
  EXPECT_TRUE(tmux.waitFor("errors injected ")) << tmux.capture();
  tmux.sendKeys("x");  // any key ends lptrecv
  ASSERT_TRUE(tmux.waitFor("ended: ")) << tmux.capture();
  // Must follow the wait for "ended: ": a key counts as ignored only once the frontend has shown
  // the program's end. Before that it would be passed on to the program.
  tmux.sendKeys("y");
  EXPECT_TRUE(tmux.waitFor("it has ended: keys go nowhere")) << tmux.capture();
  tmux.sendKeys("C-t");
  ASSERT_TRUE(tmux.waitFor("cellprog  (program 2 of 2)")) << tmux.capture();
  // Once more: the only other program has ended, so cellprog stays shown.
  tmux.sendKeys("C-t 1");
  // From index 1 the search tries index 0, which has ended, and then comes back to 1. The 1 typed
  // right after Ctrl-T must therefore reach cellprog, and this prompt shows that it did.
  EXPECT_TRUE(tmux.waitFor("Введите значение адреса")) << tmux.capture();
  EXPECT_NE(tmux.capture().find("cellprog  (program 2 of 2)"), std::string::npos) << tmux.capture();
  tmux.sendKeys("C-]");
  EXPECT_EQ(tmux.waitForEnd(), 0);
}

TEST(TerminalFrontend, WithoutRoomForThePanelTheRowUnderTheScreenShowsTheWayOut) {
  if (!testsupport::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  // 80 columns are too few for the panel, and 26 rows leave exactly one under the 25-row screen.
  testsupport::TmuxSession tmux(pcbench("cellprog"), 80, 26);
  ASSERT_TRUE(tmux.waitFor("cellprog: waiting for a key")) << tmux.capture();
  std::vector<std::string> rows = rowsOf(tmux.capture());
  ASSERT_FALSE(rows.empty());
  // rfind with position 0 matches only at the start of the row. The expected text is 72 characters
  // long, so the cut at 79 columns leaves it whole.
  EXPECT_EQ(rows.back().rfind("Ctrl-T next program  Ctrl-] leave the bench  cellprog: waiting for a key", 0), 0u)
      << tmux.capture();
  // The chip's name belongs to the panel, so its absence shows that no panel was drawn.
  EXPECT_EQ(tmux.capture().find("93C46"), std::string::npos) << tmux.capture();
  tmux.sendKeys("C-]");
  EXPECT_EQ(tmux.waitForEnd(), 0);
}

// At exactly 80 by 25 there is no row under the screen: a terminal with a
// status line (tmux's is the window's title) shows the way out there, and it
// is cleared when the bench ends.
TEST(TerminalFrontend, WithoutARowUnderTheScreenTheStatusLineShowsTheWayOut) {
  if (!testsupport::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  // The terminal type is set here because the status line is used only if the type has one.
  testsupport::TmuxSession tmux("TERM=tmux-256color " + pcbench("cellprog"), 80, 25);
  ASSERT_TRUE(tmux.waitFor("Esc")) << tmux.capture();
  std::string title;
  // The title is not part of the captured screen, so it is polled separately, for at most 100
  // times 50 ms = 5 s. An early title may still say "running", hence the wait for the state and
  // not just for some title.
  for (int tries = 0; tries < 100 && title.find("waiting for a key") == std::string::npos; ++tries) {
    usleep(50'000);
    title = tmux.title();
  }
  EXPECT_EQ(title.rfind("Ctrl-T next program  Ctrl-] leave the bench  cellprog: waiting for a key", 0), 0u) << title;
  tmux.sendKeys("C-]");
  EXPECT_EQ(tmux.waitForEnd(), 0);
  EXPECT_EQ(tmux.title().find("Ctrl-]"), std::string::npos) << tmux.title();
}

// `environment` is pasted after env, so it can hold options (-u TERM), assignments, and even a
// launcher such as setsid that then starts pcbench. Standard error is merged into the output to be
// compared.
testsupport::CommandResult errorsOf(const std::string& environment) {
  return testsupport::runCommand("env " + environment + " " + builtProgram("pcbench") +
                                 " --interactive lptrecv 2>&1 </dev/null");
}

TEST(TerminalFrontend, WithoutAUsableTerminalOneLineSaysWhyAndWhatRunsWithoutOne) {
  struct Case {
    const char* environment;
    const char* line;
  };
  // In the last case setsid starts a session without a controlling terminal, so /dev/tty cannot be
  // opened; -w makes it wait and pass on pcbench's exit status.
  const Case cases[] = {
      {"-u TERM", "pcbench: TERM is not set, so the terminal's type is unknown; --keys or --batch runs without a "
                  "terminal\n"},
      {"TERM=no-such-terminal", "pcbench: the terminal type \"no-such-terminal\" (TERM) is unknown here: no "
                                "terminfo entry; --keys or --batch runs without a terminal\n"},
      {"TERM=xterm setsid -w", "pcbench: no terminal to show the screen on (/dev/tty: No such device or "
                                          "address); --keys or --batch runs without a terminal\n"},
  };
  for (const Case& c : cases) {
    testsupport::CommandResult said = errorsOf(c.environment);
    // The whole output is compared, so an additional line of any kind fails the test too.
    EXPECT_EQ(said.output, c.line) << c.environment;
    EXPECT_EQ(said.status, 1) << c.environment;
  }
}

}  // namespace
