// comchat and comwatch on the bench with nothing on the line: the dialogue,
// the UART programming, the screen layout and the key path. They hold
// whatever the UART answers, also on a bench without a UART model, where
// every port reads 0xFF.
#include <gtest/gtest.h>

#include "serial_bench.h"
#include "terminal_bench.h"

namespace {

using namespace terminalbench;
using serialbench::PortAccess;
using serialbench::portAccesses;

const std::string kPortPrompt = "Выберите используемый порт:";

struct DialogueScreen {
  const char* name;
  // The four words of the BIOS COM table in hexadecimal, in slot order; 0 marks a slot without a
  // port.
  const char* bios;
  const char* keys;
  std::vector<std::string> rows;  // the first rows of the screen; the rest are blank
  // GoogleTest finds this by argument-dependent lookup and prints the case name instead of the
  // struct's raw bytes.
  friend void PrintTo(const DialogueScreen& d, std::ostream* os) { *os << d.name; }
};

class Dialogue : public testing::TestWithParam<DialogueScreen> {};

// The run stops waiting for the next answer, before any port is touched.
TEST_P(Dialogue, ShowsThePortListAndTheSpeedMenu) {
  auto run = runTerminals({{"comchat", GetParam().keys}}, {"--bios-com", GetParam().bios});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.program()["how"], "stopped");
  auto rows = screenRows(run);
  const auto& expected = GetParam().rows;
  // Walks the whole screen, so stray text below the expected rows fails the case too.
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(rows[i], i < expected.size() ? expected[i] : "") << "row " << i + 1;
  // startTerminal builds the port object only after choosePortAndSpeed returns, so an unfinished
  // dialogue must leave the log empty.
  EXPECT_TRUE(portAccesses(run).empty());
}

// "COM1 at 3f8" takes 11 columns and the tab after it fills up to 16, hence five spaces before
// COM2. Without ports the first row is blank, because the list is still closed by a line feed. In
// SpeedMenu the lone 2 on the third row is the echo of the typed answer.
INSTANTIATE_TEST_SUITE_P(
    Screens, Dialogue,
    testing::Values(DialogueScreen{"TwoPorts", "3f8,2f8,0,0", "", {"COM1 at 3f8     COM2 at 2f8", kPortPrompt}},
                    DialogueScreen{"NumberedOverPresentPortsOnly", "0,2f8,0,0", "", {"COM1 at 2f8", kPortPrompt}},
                    DialogueScreen{"GapsInTheTable", "0,2f8,0,2e8", "", {"COM1 at 2f8     COM2 at 2e8", kPortPrompt}},
                    DialogueScreen{"NoPorts", "0,0,0,0", "", {"", kPortPrompt}},
                    DialogueScreen{"SpeedMenu",
                                   "3f8,2f8,0,0",
                                   "\"2\" Enter",
                                   {"COM1 at 3f8     COM2 at 2f8", kPortPrompt, "2",
                                    "Выберите скорость порта:", "1 - 115200", "2 - 57600", "3 - 38400", "4 - 19200",
                                    "5 - 9600", "6 - 7200", "7 - 4800", "8 - 3600", "9 - 2400"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct Answer {
  const char* name;
  const char* bios;
  const char* keys;  // the answers, each ended by Enter
  uint16_t base;     // the UART programmed, 0 when an answer is rejected
  // Expected at base + 0; like header, not looked at when base is 0.
  uint8_t divisor;
  const char* header;
  friend void PrintTo(const Answer& a, std::ostream* os) { *os << a.name; }
};

class Answers : public testing::TestWithParam<Answer> {};

// An accepted dialogue clears the screen, prints the header and programs the
// UART with exactly seven writes; a rejected answer ends through the exit
// prompt, which a key closes, and touches no port.
TEST_P(Answers, ProgramTheChosenPortOrEndThroughTheExitPrompt) {
  const Answer& a = GetParam();
  const bool accepted = a.base != 0;
  // The extra key answers the getch in DoExit, so a rejected case ends by itself; an accepted one
  // loops on and needs the time limit.
  auto run = runTerminals({{"comchat", std::string(a.keys) + (accepted ? "" : " \"q\"")}},
                          {"--bios-com", a.bios, "--until", "0.01"});
  ASSERT_EQ(run.status, 0) << run.errors;
  auto program = run.program();
  auto rows = screenRows(run);
  auto log = portAccesses(run);
  if (!accepted) {
    EXPECT_EQ(program["how"], "exit");
    EXPECT_EQ(program["status"], 0);
    EXPECT_EQ(rows[0], kExitPrompt);
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i], "") << "row " << i + 1;
    // The prompt is 35 characters long, and its bare line feed through cprintf moves down without
    // returning to column 1.
    EXPECT_EQ(program["cursor"], (std::vector<int>{36, 2}));
    EXPECT_TRUE(log.empty());
    return;
  }
  EXPECT_EQ(rows[0], a.header);
  // Seven programming writes plus the loop's first read; asserted, because the checks below index
  // log[0] to log[7].
  ASSERT_GE(log.size(), 8u);
  // Base + 1 is written twice for different registers: first interrupt enable, then, once 0x80 in
  // base + 3 has opened the divisor latch, the divisor's high byte. Writing 0x03 closes the latch,
  // so base + 0 carries data again.
  const std::vector<std::pair<uint16_t, uint8_t>> programming = {
      {a.base + 1, 0x00}, {a.base + 3, 0x80}, {a.base + 0, a.divisor}, {a.base + 1, 0x00},
      {a.base + 3, 0x03}, {a.base + 4, 0x00}, {a.base + 2, 0xC7}};
  for (size_t i = 0; i < programming.size(); ++i) {
    EXPECT_FALSE(log[i].read) << "access " << i;
    EXPECT_EQ(log[i].port, programming[i].first) << "access " << i;
    EXPECT_EQ(log[i].value, programming[i].second) << "access " << i;
  }
  EXPECT_EQ(log[7].port, a.base + 5) << "the loop starts by looking for a received byte";
}

// With two ports j ends at 3, so 3 and 4 fail the comparison with j, while 5 already fails the
// limit of 4. With 0,2f8,0,0 j ends at 2: answer 1 selects 2f8, and 2 is rejected although the
// second slot is filled.
INSTANTIATE_TEST_SUITE_P(
    Ports, Answers,
    testing::Values(Answer{"First", "3f8,2f8,0,0", "\"1\" Enter \"5\" Enter", 0x3f8, 12, "COM1 speed 9600"},
                    Answer{"Second", "3f8,2f8,0,0", "\"2\" Enter \"5\" Enter", 0x2f8, 12, "COM2 speed 9600"},
                    Answer{"Zero", "3f8,2f8,0,0", "\"0\" Enter", 0, 0, ""},
                    Answer{"Three", "3f8,2f8,0,0", "\"3\" Enter", 0, 0, ""},
                    Answer{"Four", "3f8,2f8,0,0", "\"4\" Enter", 0, 0, ""},
                    Answer{"Five", "3f8,2f8,0,0", "\"5\" Enter", 0, 0, ""},
                    Answer{"FirstPresentPort", "0,2f8,0,0", "\"1\" Enter \"5\" Enter", 0x2f8, 12, "COM1 speed 9600"},
                    Answer{"SecondSlotButOnlyOnePort", "0,2f8,0,0", "\"2\" Enter", 0, 0, ""},
                    Answer{"NoPorts", "0,0,0,0", "\"1\" Enter", 0, 0, ""},
                    Answer{"PortNotANumber", "3f8,2f8,0,0", "\"x\" Enter", 0, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The port answer is valid in each case, so the speed answer decides. Choice 5 is covered by the
// Ports cases. Divisors are 115200 over the speed, as in 115200 / 3600 = 32.
INSTANTIATE_TEST_SUITE_P(
    Speeds, Answers,
    testing::Values(Answer{"Zero", "3f8,2f8,0,0", "\"1\" Enter \"0\" Enter", 0, 0, ""},
                    Answer{"Ten", "3f8,2f8,0,0", "\"1\" Enter \"10\" Enter", 0, 0, ""},
                    Answer{"NotANumber", "3f8,2f8,0,0", "\"1\" Enter \"fast\" Enter", 0, 0, ""},
                    Answer{"S1", "3f8,2f8,0,0", "\"1\" Enter \"1\" Enter", 0x3f8, 1, "COM1 speed 115200"},
                    Answer{"S2", "3f8,2f8,0,0", "\"1\" Enter \"2\" Enter", 0x3f8, 2, "COM1 speed 57600"},
                    Answer{"S3", "3f8,2f8,0,0", "\"1\" Enter \"3\" Enter", 0x3f8, 3, "COM1 speed 38400"},
                    Answer{"S4", "3f8,2f8,0,0", "\"1\" Enter \"4\" Enter", 0x3f8, 6, "COM1 speed 19200"},
                    Answer{"S6", "3f8,2f8,0,0", "\"1\" Enter \"6\" Enter", 0x3f8, 16, "COM1 speed 7200"},
                    Answer{"S7", "3f8,2f8,0,0", "\"1\" Enter \"7\" Enter", 0x3f8, 24, "COM1 speed 4800"},
                    Answer{"S8", "3f8,2f8,0,0", "\"1\" Enter \"8\" Enter", 0x3f8, 32, "COM1 speed 3600"},
                    Answer{"S9", "3f8,2f8,0,0", "\"1\" Enter \"9\" Enter", 0x3f8, 48, "COM1 speed 2400"}),
    [](const auto& info) { return std::string(info.param.name); });

// The parameter is the program to run; both start through startTerminal, so one set of
// expectations fits both.
class Layout : public testing::TestWithParam<const char*> {};

TEST_P(Layout, HeaderHeadingsAndEmptyAreas) {
  auto run = runTerminals({{GetParam(), kCom1At9600}}, {"--until", "0.05"});
  ASSERT_EQ(run.status, 0) << run.errors;
  auto rows = screenRows(run);
  EXPECT_EQ(rows[0], "COM1 speed 9600");
  EXPECT_EQ(rows[1], "          Отправка");
  // Row 13 belongs to neither area: the send window ends on row 12 and the receive heading is on
  // row 14.
  for (int row = 3; row <= 13; ++row) EXPECT_EQ(rows[row - 1], "") << "row " << row;
  EXPECT_EQ(rows[13], "          Прием");
}

INSTANTIATE_TEST_SUITE_P(Terminals, Layout, testing::Values("comchat", "comwatch"));

class KeyPath : public testing::TestWithParam<const char*> {};

TEST_P(KeyPath, EchoesOnRow3AndSendsEachTypedByteAfterThePacingWait) {
  auto run = runTerminals({{GetParam(), kCom1At9600 + "@0.1 \"ab\" Enter"}}, {"--until", "0.4"});
  ASSERT_EQ(run.status, 0) << run.errors;
  auto rows = screenRows(run);
  EXPECT_EQ(rows[2], "ab");
  EXPECT_EQ(rows[3], "");
  // The carriage return and the added line feed leave the cursor at column 1, one row below the
  // echo.
  EXPECT_EQ(run.program()["cursor"], (std::vector<int>{1, 4}));
  auto log = portAccesses(run);
  std::string sent;
  for (size_t write : serialbench::writesTo(log, 0x3f8)) {
    // The first seven accesses are the programming, with the divisor written to 0x3f8 at index 2;
    // later zeros are comwatch's probes, which comchat does not send.
    if (write < 7 || log[write].value == 0) continue;  // the divisor; probes
    sent += static_cast<char>(log[write].value);
    // Log times are in microseconds, and the first key is typed at 0.1 s.
    EXPECT_GE(log[write].time, 100000);
    EXPECT_TRUE(serialbench::pacedWrite(log, write, 0x3f8));
  }
  EXPECT_EQ(sent, "ab\r");  // Enter goes out as CR alone
}

TEST_P(KeyPath, EscClearsOnlyTheSendAreaAndAKeyThenEnds) {
  auto run = runTerminals({{GetParam(), kCom1At9600 + "@0.1 \"ab\" @0.3 Esc @0.5 \"q\""}});
  ASSERT_EQ(run.status, 0) << run.errors;
  auto program = run.program();
  EXPECT_EQ(program["how"], "exit");
  EXPECT_EQ(program["status"], 0);
  // The time of the q key in seconds: the program waited in getch from Esc until then.
  EXPECT_DOUBLE_EQ(program["time"].get<double>(), 0.5);
  auto rows = screenRows(run);
  EXPECT_EQ(rows[0], "COM1 speed 9600");
  EXPECT_EQ(rows[1], "          Отправка");
  EXPECT_EQ(rows[2], kExitPrompt);
  for (int row = 4; row <= 13; ++row) EXPECT_EQ(rows[row - 1], "") << "row " << row;
  EXPECT_EQ(rows[13], "          Прием");
  // Column 36 again, but the prompt now starts on row 3, the top of the send window.
  EXPECT_EQ(program["cursor"], (std::vector<int>{36, 4}));
  auto log = portAccesses(run);
  // Checks each write to 0x3f8 without a filter, since neither the divisor 12 nor a probe's 0
  // equals 0x1b.
  for (size_t write : serialbench::writesTo(log, 0x3f8)) EXPECT_NE(log[write].value, 0x1b) << "Esc was sent";
}

INSTANTIATE_TEST_SUITE_P(Terminals, KeyPath, testing::Values("comchat", "comwatch"));

}  // namespace
