// What the user of cellprog sees and types: the menu, the status line, the
// keys, the address and data questions, and the ways the program ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bus_trace.h"
#include "cellprog_run.h"

namespace {

using namespace cellprog_test;
using Rows = std::vector<std::string>;

const std::string kHeading = "Чтение ячейки";
const std::string kAddressPrompt = "Введите значение адреса в диапазоне 0..62";  // its trailing blank is trimmed
const std::string kAddressError = "Неверное значение адреса!!!";
const std::string kDataPrompt = "Введите 2 байта в 16 c.c";
const std::string kDone = "Операция выполнена. Нажимай аникей...";
const std::string kExitHint = "Для выхода нажмите  Esc";
const std::string kEnabled = "Запись и стирание разрешены";
const std::string kDisabled = "Запись и стирание запрещены";

const Rows kMenuItems = {"l - Чтение ячейки",           "2 - Запись ячейки",       "3 - Запись во все ячейки",
                         "4 - Стирание ячейки",         "5 - Стирание всех ячеек", "6 - Разрешение записи и стирания",
                         "7 - Запрет записи и стирания"};

// The rows as one text, one line each, so that a failure shows the lines that differ.
std::string text(const Rows& rows) {
  std::string joined;
  for (const std::string& row : rows) joined += row + "\n";
  return joined;
}

// Row 25 with the status text from column 50.
std::string statusRow(const std::string& status) { return kExitHint + std::string(49 - 23, ' ') + status; }

// The screen as `rows` from row 1 down, the rest blank.
Rows screenOf(Rows rows) {
  rows.resize(25);
  return rows;
}

// The menu; row 25 with the exit hint, and the status text when one is given.
Rows menu(const std::string& status) {
  Rows rows = {"    Работа с Flash-памятью", ""};
  rows.insert(rows.end(), kMenuItems.begin(), kMenuItems.end());
  rows = screenOf(rows);
  rows[24] = status.empty() ? kExitHint : statusRow(status);
  return rows;
}

std::vector<int> cursorOf(const CellprogRun& run) { return run.bench.program()["cursor"].get<std::vector<int>>(); }

// Instructions after the start-up EWEN.
std::vector<BusStretch> sentAfterStartUp(const CellprogRun& run) {
  std::vector<BusStretch> sent = instructions(run.ports);
  EXPECT_FALSE(sent.empty()) << "no start-up EWEN";
  if (!sent.empty()) sent.erase(sent.begin());
  return sent;
}

// clang-format off
std::string frameOfErase(uint8_t a) { return "0" "1" "11" + bits6(a); }
std::string frameOfWrite(uint8_t a, uint16_t w) { return "0" "1" "01" + bits6(a) + bits16(w); }
std::string frameOfWral(uint16_t w) { return "0" "1" "00" "010000" + bits16(w); }
// clang-format on

struct StatusCase {
  const char* name;
  const char* keys;
  std::string status;
  friend void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }
};

class StatusLine : public testing::TestWithParam<StatusCase> {};

TEST_P(StatusLine, MenuShowsTheLastWriteEnableSent) {
  CellprogRun run = runCellprog(GetParam().keys);
  EXPECT_EQ(text(run.screen), text(menu(GetParam().status)));
  EXPECT_EQ(cursorOf(run), (std::vector<int>{78, 25}));  // both texts are 28 columns
  EXPECT_EQ(run.bench.program()["why"], "waiting for a key that will never come");
}

INSTANTIATE_TEST_SUITE_P(Keys, StatusLine,
                         testing::Values(StatusCase{"AfterStart", "", kEnabled},
                                         StatusCase{"AfterKey7", R"("7" Space)", kDisabled},
                                         StatusCase{"AfterKey7ThenKey6", R"("7" Space "6" Space)", kEnabled}),
                         [](const auto& info) { return std::string(info.param.name); });

// A key that starts nothing gets the closing message at the cursor after the
// status text: the line ends scroll the whole screen up two rows.
const Rows kClosingAfterMenu = [] {
  Rows rows = menu(kEnabled);
  rows.erase(rows.begin(), rows.begin() + 2);
  rows.insert(rows.end(), {kDone, ""});
  return rows;
}();

struct OtherKey {
  const char* name;
  const char* keys;
  bool atMenu;  // whether the program is back at the menu, or still at the closing message
  friend void PrintTo(const OtherKey& k, std::ostream* os) { *os << k.name; }
};

class KeysWithoutOperation : public testing::TestWithParam<OtherKey> {};

TEST_P(KeysWithoutOperation, GetTheClosingMessageAndSendNothing) {
  CellprogRun run = runCellprog(GetParam().keys);
  EXPECT_EQ(text(run.screen), text(GetParam().atMenu ? menu(kEnabled) : kClosingAfterMenu));
  EXPECT_TRUE(sentAfterStartUp(run).empty());
}

INSTANTIATE_TEST_SUITE_P(Keys, KeysWithoutOperation,
                         testing::Values(OtherKey{"LetterL", R"("l")", false},
                                         OtherKey{"LetterLAnswered", R"("l" Space)", true},
                                         OtherKey{"LetterX", R"("x")", false},
                                         // 0 and the scan code: the second code answers the closing message.
                                         OtherKey{"UpIsTwoKeys", "Up", true}, OtherKey{"CodeZeroAlone", "0x00", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Cellprog, EscAtTheClosingMessageOnlyRedrawsTheMenu) {
  CellprogRun run = runCellprog(R"("6" Esc)");
  EXPECT_EQ(text(run.screen), text(menu(kEnabled)));
  EXPECT_EQ(run.bench.program()["how"], "stopped");
  EXPECT_EQ(run.bench.program()["why"], "waiting for a key that will never come");
}

// Esc at the menu redraws it without the status line, then main returns.
TEST(Cellprog, EscAtTheMenuEnds) {
  for (const char* keys : {"Esc", R"("6" Esc Esc)"}) {
    CellprogRun run = runCellprog(keys);
    EXPECT_EQ(run.bench.program()["how"], "return") << keys;
    EXPECT_EQ(run.bench.program()["status"], 0) << keys;
    EXPECT_EQ(text(run.screen), text(menu(""))) << keys;
    EXPECT_EQ(cursorOf(run), (std::vector<int>{24, 25})) << keys;
  }
}

struct AddressCase {
  const char* name;
  Rows rejected;  // lines typed and refused, in order
  std::string accepted;
  uint8_t address;
  friend void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }
};

class AddressEntry : public testing::TestWithParam<AddressCase> {};

// Key 4 (ERASE) shows the address question and nothing else between it and
// the closing message.
TEST_P(AddressEntry, AsksUntilAnAddressFrom0To62) {
  const AddressCase& c = GetParam();
  std::string keys = R"("4" )";
  Rows rows = {kHeading, kAddressPrompt};
  for (const std::string& line : c.rejected) {
    keys += "\"" + line + "\" Enter ";
    rows.insert(rows.end(), {line, kAddressError, kAddressPrompt, kHeading, kAddressPrompt});
  }
  keys += "\"" + c.accepted + "\" Enter";
  rows.insert(rows.end(), {c.accepted, "", kDone});
  CellprogRun run = runCellprog(keys);
  EXPECT_EQ(text(run.screen), text(screenOf(rows)));
  std::vector<BusStretch> sent = sentAfterStartUp(run);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].risingEdgeBits(), frameOfErase(c.address));
}

INSTANTIATE_TEST_SUITE_P(Typed, AddressEntry,
                         testing::Values(AddressCase{"Zero", {}, "0", 0}, AddressCase{"SixtyTwo", {}, "62", 62},
                                         AddressCase{"SixtyThreeRefused", {"63"}, "5", 5},
                                         AddressCase{"MinusOneRefused", {"-1"}, "5", 5},
                                         AddressCase{"TextRefused", {"abc"}, "3", 3},
                                         AddressCase{"TextWithItsLineDropped", {"x12", "zz 7"}, "33", 33}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DataCase {
  const char* name;
  const char* keys;
  std::string frame;
  friend void PrintTo(const DataCase& c, std::ostream* os) { *os << c.name; }
};

class DataEntry : public testing::TestWithParam<DataCase> {};

TEST_P(DataEntry, SendsTheLowSixteenBitsOfTheHexNumber) {
  CellprogRun run = runCellprog(GetParam().keys);
  std::vector<BusStretch> sent = sentAfterStartUp(run);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].risingEdgeBits(), GetParam().frame);
  EXPECT_EQ(run.bench.program()["why"], "waiting for a key that will never come");
}

INSTANTIATE_TEST_SUITE_P(
    Typed, DataEntry,
    testing::Values(DataCase{"Ff", R"("2" "1" Enter "ff" Enter)", frameOfWrite(1, 0x00ff)},
                    DataCase{"FiveDigits", R"("2" "1" Enter "12345" Enter)", frameOfWrite(1, 0x2345)},
                    DataCase{"EightDigits", R"("2" "1" Enter "abcdef01" Enter)", frameOfWrite(1, 0xef01)},
                    DataCase{"WithPrefix", R"("2" "1" Enter "0XBEEF" Enter)", frameOfWrite(1, 0xbeef)},
                    // The rest of the address line is the data word.
                    DataCase{"RestOfTheAddressLine", R"("2" "12abc" Enter)", frameOfWrite(12, 0x0abc)},
                    DataCase{"TextAskedAgain", R"("2" "1" Enter "zz" Enter "ff" Enter)", frameOfWrite(1, 0x00ff)},
                    DataCase{"WralFf", R"("3" "ff" Enter)", frameOfWral(0x00ff)},
                    DataCase{"WralTextAskedAgain", R"("3" "x1" Enter "123456" Enter)", frameOfWral(0x3456)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Cellprog, DataPromptAsksAgainAfterText) {
  CellprogRun run = runCellprog(R"("2" "1" Enter "zz" Enter "ff" Enter)");
  EXPECT_EQ(text(run.screen),
            text(screenOf({kHeading, kAddressPrompt, "1", "", kDataPrompt, "zz", "", kDataPrompt, "ff", "", kDone})));
}

TEST(Cellprog, ReadPrintsTheWordBelowTheAddress) {
  // Without a chip answering, DO floats high (an erased chip reads the same).
  CellprogRun run = runCellprog(R"("1" "5" Enter)");
  EXPECT_EQ(text(run.screen),
            text(screenOf({kHeading, kAddressPrompt, "5", "", "Данные по указанному адресу->ffff", kDone})));
}

// Key 3 asks at the cursor after the status text, so every line end scrolls.
TEST(Cellprog, WralAsksBelowTheMenuWithoutClearing) {
  CellprogRun run = runCellprog(R"("3" "ff" Enter)");
  Rows rows = menu(kEnabled);
  rows.erase(rows.begin(), rows.begin() + 5);
  rows.insert(rows.end(), {kDataPrompt, "ff", "", kDone, ""});
  EXPECT_EQ(text(run.screen), text(rows));
}

// The keyboard input ends while a question waits: nothing is sent with a
// stale address or word, and the program neither hangs nor fails. (The bench
// stops a program that waits for a key that will never come; a keyboard that
// reports its end makes main return.)
class InputEnds : public testing::TestWithParam<const char*> {};

TEST_P(InputEnds, SendsNothingMore) {
  CellprogRun run = runCellprog(GetParam(), {"--watchdog", "3"});
  EXPECT_TRUE(sentAfterStartUp(run).empty());
  auto program = run.bench.program();
  if (program["how"] == "return") {
    EXPECT_EQ(program["status"], 0);
  } else {
    EXPECT_EQ(program["why"], "waiting for a key that will never come");
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, InputEnds,
                         testing::Values(R"("1")", R"("4" "12")", R"("4" "abc" Enter)", R"("2" "7" Enter)",
                                         R"("2" "7" Enter "zz" Enter)", R"("3" "beef")"));

}  // namespace
