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

TEST(TerminalFrontend, DrawsTheFocusedProgramWithThePanelAndLeavesOnCtrlRightBracket) {
  if (!testsupport::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  std::filesystem::path out = std::filesystem::temp_directory_path() / ("frontend-" + std::to_string(getpid()));
  // LC_ALL and LANG are removed, so the Cyrillic prompts must appear without help from the locale.
  // The 110 columns exceed the 104 the panel needs.
  testsupport::TmuxSession tmux("env -u LC_ALL -u LANG " + builtProgram("pcbench") +
                                    " --interactive --line 1:1-2:1 --out " + out.string() + " comchat comchat",
                                110, 30);
  ASSERT_TRUE(tmux.waitFor("comchat 1  (program 1 of 2)")) << tmux.capture();
  EXPECT_TRUE(tmux.waitFor("Выберите используемый порт:")) << tmux.capture();
  EXPECT_NE(tmux.capture().find("COM1 at 3f8"), std::string::npos) << tmux.capture();
  EXPECT_TRUE(tmux.waitFor("linked to 2:1")) << tmux.capture();
  tmux.sendKeys("1 C-t");
  EXPECT_TRUE(tmux.waitFor("comchat 2  (program 2 of 2)")) << tmux.capture();
  tmux.sendKeys("C-]");
  EXPECT_EQ(tmux.waitForEnd(), 0);
  std::string shown = tmux.capture();
  // Both programs' last screens printed after the terminal was restored.
  EXPECT_NE(shown.find("--- program 2: comchat"), std::string::npos) << shown;
  EXPECT_NE(shown.find("[comchat ended: stopped, the user left the bench"), std::string::npos) << shown;
  // Ctrl-] stays an ordinary key to the terminal layer, so the bench ends the run itself and still
  // writes its records.
  EXPECT_TRUE(std::filesystem::exists(out / "program-2.json"));
  std::filesystem::remove_all(out);
}

// The newline that ends the text makes no extra empty row, so rows.back() is the last captured
// row. Blank rows are kept, so neighbours in the vector are neighbours on the screen.
std::vector<std::string> rowsOf(const std::string& captured) {
  std::vector<std::string> rows;
  std::istringstream in(captured);
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  return rows;
}

// The terminal column of a byte of a UTF-8 row.
size_t columnOf(const std::string& row, size_t byte) {
  size_t column = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so a character counts as
  // one column: in "Да 0d0d" the first 0 is at byte 5 and column 3.
  for (size_t i = 0; i < byte; ++i) column += (static_cast<unsigned char>(row[i]) & 0xC0) != 0x80;
  return column;
}

std::string pcbench(const std::string& arguments) {
  return "env -u LC_ALL -u LANG " + builtProgram("pcbench") + " " + arguments;
}

// At 120 columns a row of 8 words fits beside the screen; narrower, each
// wraps as 4 and 4, the carets with it.
TEST(TerminalFrontend, PanelShowsTheChipWithTheCellJustReadMarkedAtEveryWidth) {
  if (!testsupport::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  // With an 80-column screen the panel starts at column 81, leaving 39 columns of 120: just 8
  // words of 4 digits and 7 blanks. Of 110 it leaves 29, so the 39 characters make 2 pieces, and
  // the cut falls on the last blank at or before index 20, which is 19. The second piece then
  // starts with 0c0c.
  for (auto [width, rowHolding13] : {std::pair{120, "0808 0909"}, std::pair{110, "0c0c 0d0d"}}) {
    SCOPED_TRACE(width);
    testsupport::TmuxSession tmux(pcbench("--eeprom " SUITE_SOURCE_DIR "/demo/chip.txt cellprog"), width, 35);
    ASSERT_TRUE(tmux.waitFor("93C46  writes")) << tmux.capture();
    EXPECT_TRUE(tmux.waitFor("waiting for a key")) << tmux.capture();
    EXPECT_TRUE(tmux.waitFor("3e3e 3f3f")) << tmux.capture();
    // Cell 13 is typed in decimal and shown as 0x0d. The words looked for here repeat their
    // address in both bytes, so a value on the screen tells its cell.
    tmux.sendKeys("1");
    tmux.sendText("13");
    tmux.sendKeys("Enter");
    ASSERT_TRUE(tmux.waitFor("last  READ 0x0d 0x0d0d done")) << tmux.capture();
    // The carets stand under cell 13.
    std::vector<std::string> rows = rowsOf(tmux.capture());
    auto carets = std::find_if(rows.begin(), rows.end(),
                               [](const std::string& r) { return r.find("^^^^") != std::string::npos; });
    ASSERT_NE(carets, rows.end()) << tmux.capture();
    ASSERT_NE(carets, rows.begin());
    const std::string& cells = *(carets - 1);
    ASSERT_NE(cells.find(rowHolding13), std::string::npos) << tmux.capture();
    // Columns are compared, not bytes, because the program's screen to the left may hold different
    // amounts of Cyrillic text in the two rows.
    EXPECT_EQ(columnOf(*carets, carets->find("^^^^")), columnOf(cells, cells.find("0d0d"))) << tmux.capture();
    // Nothing is cut at the terminal's edge: a long line wraps.
    tmux.sendKeys("x 7 x 4");
    tmux.sendText("3");
    tmux.sendKeys("Enter");
    EXPECT_TRUE(tmux.waitFor("ignored writing-disabled")) << tmux.capture();
    tmux.sendKeys("C-]");
    EXPECT_EQ(tmux.waitForEnd(), 0);
  }
}

TEST(TerminalFrontend, PanelShowsTheLineOfATerminal) {
  if (!testsupport::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  // The cut spans the start of the run, so the panel must show both the CUT and a received count
  // that is still 0.
  testsupport::TmuxSession tmux(pcbench("--peer 1:1:" SUITE_SOURCE_DIR "/demo/peer.txt --cut 1:1@0-60 comwatch"), 120,
                                35);
  // Each answer waits for its question, and a missing question ends the test, since later keys
  // would answer the wrong thing.
  ASSERT_TRUE(tmux.waitFor("Выберите используемый порт:")) << tmux.capture();
  tmux.sendKeys("1 Enter");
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
  // typed() judges by the state last shown, so y is sent only once the panel shows the end;
  // sooner, it could pass as a key for lptrecv.
  ASSERT_TRUE(tmux.waitFor("ended: ")) << tmux.capture();
  tmux.sendKeys("y");
  EXPECT_TRUE(tmux.waitFor("it has ended: keys go nowhere")) << tmux.capture();
  tmux.sendKeys("C-t");
  ASSERT_TRUE(tmux.waitFor("cellprog  (program 2 of 2)")) << tmux.capture();
  // Once more: the only other program has ended, so cellprog stays shown.
  tmux.sendKeys("C-t 1");
  EXPECT_TRUE(tmux.waitFor("Введите значение адреса")) << tmux.capture();
  EXPECT_NE(tmux.capture().find("cellprog  (program 2 of 2)"), std::string::npos) << tmux.capture();
  tmux.sendKeys("C-]");
  EXPECT_EQ(tmux.waitForEnd(), 0);
}

TEST(TerminalFrontend, WithoutRoomForThePanelTheRowUnderTheScreenShowsTheWayOut) {
  if (!testsupport::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  // 80 columns are too few for the panel, and row 26 is the one free row below the 25-row screen.
  testsupport::TmuxSession tmux(pcbench("cellprog"), 80, 26);
  ASSERT_TRUE(tmux.waitFor("cellprog: waiting for a key")) << tmux.capture();
  std::vector<std::string> rows = rowsOf(tmux.capture());
  ASSERT_FALSE(rows.empty());
  // The whole row is compared, which also shows that Ctrl-T is not offered when there is one
  // program.
  EXPECT_EQ(rows.back(), "cellprog: waiting for a key  Ctrl-] leave") << tmux.capture();
  EXPECT_EQ(tmux.capture().find("93C46"), std::string::npos) << tmux.capture();
  // The dialogue's questions are named.
  tmux.sendKeys("2");
  EXPECT_TRUE(tmux.waitFor("cellprog: typing an address  Ctrl-] leave")) << tmux.capture();
  tmux.sendText("7");
  tmux.sendKeys("Enter");
  EXPECT_TRUE(tmux.waitFor("cellprog: typing a word  Ctrl-] leave")) << tmux.capture();
  tmux.sendText("abcd");
  tmux.sendKeys("Enter");
  EXPECT_TRUE(tmux.waitFor("cellprog: waiting for a key  Ctrl-] leave")) << tmux.capture();
  tmux.sendKeys("C-]");
  EXPECT_EQ(tmux.waitForEnd(), 0);
  // The end line says what the chip was left with.
  EXPECT_NE(tmux.capture().find("last WRITE 0x07 0xabcd done]"), std::string::npos) << tmux.capture();
}

// At exactly 80 by 25 there is no row under the screen: a terminal with a
// status line (tmux's is the window's title) shows the way out there, and it
// is cleared when the bench ends.
TEST(TerminalFrontend, WithoutARowUnderTheScreenTheStatusLineShowsTheWayOut) {
  if (!testsupport::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  testsupport::TmuxSession tmux("TERM=tmux-256color " + pcbench("cellprog"), 80, 25);
  ASSERT_TRUE(tmux.waitFor("Esc")) << tmux.capture();
  std::string title;
  // The title is read apart from the captured screen, so it is polled here: up to 100 times, 50 ms
  // apart, about 5 s in all.
  for (int tries = 0; tries < 100 && title.find("waiting for a key") == std::string::npos; ++tries) {
    usleep(50'000);
    title = tmux.title();
  }
  EXPECT_EQ(title, "cellprog: waiting for a key  Ctrl-] leave\n");
  tmux.sendKeys("C-]");
  EXPECT_EQ(tmux.waitForEnd(), 0);
  EXPECT_EQ(tmux.title().find("Ctrl-]"), std::string::npos) << tmux.title();
}

// What one terminal sends before the other has set its UART up is lost
// there, and both panels say why.
TEST(TerminalFrontend, PanelSaysWhenTheFarEndIsNotSetUpAndWhyBytesWereLost) {
  if (!testsupport::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  testsupport::TmuxSession tmux(pcbench("--line 1:1-2:1 comchat comchat"), 120, 35);
  ASSERT_TRUE(tmux.waitFor("Выберите используемый порт:")) << tmux.capture();
  tmux.sendKeys("1 Enter 5 Enter");
  ASSERT_TRUE(tmux.waitFor("far end: not set up")) << tmux.capture();
  tmux.sendKeys("a b c");
  EXPECT_TRUE(tmux.waitFor("3 lost: sent before 2:1 was set up")) << tmux.capture();
  tmux.sendKeys("C-t");
  // An untouched UART has divisor 0 and line control 0. The speed shown is 115200 / 65536 =
  // 1.7578125, as if 0 stood for 65536, and line control 0 means 5 data bits, no parity and 1 stop
  // bit.
  ASSERT_TRUE(tmux.waitFor("not set up yet (1.75781 5N1)")) << tmux.capture();
  tmux.sendKeys("1 Enter 5 Enter");
  EXPECT_TRUE(tmux.waitFor("garbled: came before set-up")) << tmux.capture();
  tmux.sendKeys("C-]");
  EXPECT_EQ(tmux.waitForEnd(), 0);
}

// A bridged port's pseudo-terminal stays named where the screen leaves
// room, and is named again after the run, since the screen covered the
// line printed before it.
TEST(TerminalFrontend, APseudoTerminalsPathStaysOnTheStatusLineAndIsPrintedAgainAtTheEnd) {
  if (!testsupport::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  testsupport::TmuxSession tmux("TERM=tmux-256color " + pcbench("--pty 1:1 comchat"), 80, 25);
  ASSERT_TRUE(tmux.waitFor("Выберите используемый порт:")) << tmux.capture();
  std::string title;
  for (int tries = 0; tries < 100 && title.find("/dev/pts/") == std::string::npos; ++tries) {
    usleep(50'000);
    title = tmux.title();
  }
  const size_t path = title.find("COM1 on /dev/pts/");
  ASSERT_NE(path, std::string::npos) << title;
  // rfind from position 0 can match only at the start, so this checks how the title begins and
  // leaves the pseudo-terminal's number open.
  EXPECT_EQ(title.rfind("comchat: typing a port number  COM1 on /dev/pts/", 0), 0u) << title;
  // "COM1 on " is 8 characters long, and the path runs to the next blank, which the key hint after
  // it supplies. With the match at 31 the path starts at 39, and a blank at 49 gives 49 - 31 - 8 =
  // 10 characters, as in /dev/pts/4.
  const std::string pts = title.substr(path + 8, title.find(' ', path + 8) - path - 8);
  tmux.sendKeys("C-]");
  EXPECT_EQ(tmux.waitForEnd(), 0);
  EXPECT_NE(tmux.capture().find("pcbench: program 1's COM1 was on " + pts), std::string::npos) << tmux.capture();
}

// The text lands right after env, so it may hold options, assignments or a command that starts the
// bench. Standard error joins the captured output, and standard input is empty.
testsupport::CommandResult errorsOf(const std::string& environment) {
  return testsupport::runCommand("env " + environment + " " + builtProgram("pcbench") +
                                 " --interactive lptrecv 2>&1 </dev/null");
}

TEST(TerminalFrontend, WithoutAUsableTerminalOneLineSaysWhyAndWhatRunsWithoutOne) {
  struct Case {
    const char* environment;
    const char* line;
  };
  // setsid starts the bench in a new session without a controlling terminal, so /dev/tty cannot be
  // opened; -w waits for the bench and passes on its exit status.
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
    EXPECT_EQ(said.output, c.line) << c.environment;
    EXPECT_EQ(said.status, 1) << c.environment;
  }
}

}  // namespace
