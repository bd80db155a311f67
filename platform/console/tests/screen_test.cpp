/*
 * Checks how a Screen places output, moves its cursor, scrolls and reports changes. A table of
 * cases drives two parameterized tests: each case's act runs on a freshly reset screen, then one
 * test compares the cursor, chosen cells and bell count, and the other rebuilds the screen from
 * its written rows and state. The cases set two ways of writing against each other: console
 * output, which wraps and scrolls within the window, and stream output, which works on the whole
 * screen. Separate tests cover window validation, window-relative positions, reset and the type's
 * memory layout.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string_view>
#include <vector>

namespace platform {
namespace {

// The view carries its own length, so a case can send a NUL byte by giving the count, as with
// "A\tB\0" and 4.
void consoleText(Screen& screen, std::string_view text) {
  for (char byte : text) screen.consolePut(static_cast<uint8_t>(byte));
}

void streamText(Screen& screen, std::string_view text) {
  for (char byte : text) screen.streamPut(static_cast<uint8_t>(byte));
}

// Puts a marker byte at a screen position through a whole-screen window.
void mark(Screen& screen, int column, int row, char marker) {
  // The whole-screen window stays set afterwards, so a case places its marks first and sets its
  // own window last. A mark at column 80 of row 25 would scroll the screen.
  screen.window(1, 1, kColumns, kRows);
  screen.gotoxy(column, row);
  screen.streamPut(static_cast<uint8_t>(marker));
}

// A byte expected at a position counted from 1 on the screen, not in the window.
struct Cell {
  int column, row;
  uint8_t byte;
};

// One row of the table. Only the listed cells are compared, so a case names those that would give
// a wrong move away. Leaving out bells still asserts that none rang. The act is a plain function
// pointer, so its lambda cannot capture.
struct ScreenCase {
  const char* name;
  void (*act)(Screen&);
  int column, row;  // expected cursor, screen positions
  std::vector<Cell> cells;
  uint32_t bells = 0;
};

// GoogleTest finds this overload by argument-dependent lookup and shows the case's name in its
// messages.
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class ScreenRules : public testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenRules, CursorAndCellsAfterOutput) {
  const ScreenCase& c = GetParam();
  Screen screen;
  screen.reset();
  c.act(screen);
  EXPECT_EQ(screen.cursorColumn(), c.column);
  EXPECT_EQ(screen.cursorRow(), c.row);
  for (const Cell& cell : c.cells) {
    EXPECT_EQ(screen.cell(cell.column, cell.row), cell.byte) << "at column " << cell.column << ", row " << cell.row;
  }
  EXPECT_EQ(screen.bells(), c.bells);
}

// clang-format off
const ScreenCase kScreenCases[] = {
    {"WindowMovesCursorClearingNothing",
     [](Screen& s) {
       streamText(s, "AB");
       s.window(10, 5, 20, 8);
     },
     10, 5, {{1, 1, 'A'}, {2, 1, 'B'}}},
    {"ClrscrBlanksTheWindowOnly",
     [](Screen& s) {
       // Fills 1999 of the 2000 cells. The last is left out because writing column 80 of row 25
       // scrolls the screen and blanks the bottom row.
       for (int i = 0; i < kColumns * kRows - 1; ++i) s.streamPut('x');
       s.window(3, 3, 6, 5);
       s.clrscr();
     },
     3, 3,
     {{3, 3, ' '}, {6, 3, ' '}, {3, 5, ' '}, {6, 5, ' '},
      {2, 3, 'x'}, {7, 3, 'x'}, {3, 2, 'x'}, {6, 6, 'x'}}},
    {"GotoxyIsRelativeToTheWindow",
     [](Screen& s) {
       s.window(10, 5, 20, 8);
       // The farthest position accepted: 10 + 11 - 1 = 20 and 5 + 4 - 1 = 8, the window's bottom
       // right corner.
       s.gotoxy(11, 4);
     },
     20, 8, {}},
    {"GotoxyOutsideTheWindowIsIgnored",
     [](Screen& s) {
       s.window(10, 5, 20, 8);
       // This call is valid and puts the cursor at 11, 6. The window is 11 columns by 4 rows, so
       // each later call misses by just one and must leave the cursor there.
       s.gotoxy(2, 2);
       s.gotoxy(12, 1);
       s.gotoxy(1, 5);
       s.gotoxy(0, 1);
       s.gotoxy(1, 0);
     },
     11, 6, {}},
    {"ConsoleWrapsAtTheWindowsRightColumn",
     [](Screen& s) {
       s.window(10, 5, 12, 8);
       consoleText(s, "ABCD");
     },
     11, 6, {{10, 5, 'A'}, {12, 5, 'C'}, {13, 5, ' '}, {10, 6, 'D'}}},
    {"ConsoleScrollsTheWindowOnly",
     [](Screen& s) {
       mark(s, 10, 4, 'a');  // above the window
       mark(s, 9, 5, 'l');   // left of it
       mark(s, 13, 6, 'r');  // right of it
       mark(s, 10, 7, 'b');  // below it
       s.window(10, 5, 12, 6);
       // Six letters fill the 3 by 2 window, and the seventh needs a scroll: ABC is lost, DEF
       // moves up to row 5 and G starts row 6.
       consoleText(s, "ABCDEFG");
     },
     11, 6,
     {{10, 5, 'D'}, {12, 5, 'F'}, {10, 6, 'G'}, {11, 6, ' '}, {12, 6, ' '},
      {10, 4, 'a'}, {9, 5, 'l'}, {13, 6, 'r'}, {10, 7, 'b'}}},
    {"ConsoleBellCountsAndMovesNothing",
     [](Screen& s) {
       s.window(10, 5, 20, 8);
       consoleText(s, "A\a\a");
     },
     11, 5, {{10, 5, 'A'}, {11, 5, ' '}}, 2},
    {"ConsoleBackspaceStopsAtTheLeftColumnErasingNothing",
     [](Screen& s) {
       mark(s, 9, 5, 'l');
       s.window(10, 5, 20, 8);
       // The cursor goes from 12 to 11 to 10 and stays there on the third backspace, so C replaces
       // A while B survives.
       consoleText(s, "AB\b\b\bC");
     },
     11, 5, {{9, 5, 'l'}, {10, 5, 'C'}, {11, 5, 'B'}}},
    {"ConsoleLineFeedKeepsTheColumn",
     [](Screen& s) {
       s.window(10, 5, 20, 8);
       consoleText(s, "AB\nC");
     },
     13, 6, {{11, 5, 'B'}, {12, 6, 'C'}}},
    {"ConsoleCarriageReturnGoesToTheWindowsLeftColumn",
     [](Screen& s) {
       s.window(10, 5, 20, 8);
       consoleText(s, "AB\rC");
     },
     11, 5, {{10, 5, 'C'}, {11, 5, 'B'}}},
    {"ConsoleLineFeedOnTheBottomRowScrollsTheWindow",
     [](Screen& s) {
       s.window(10, 5, 20, 6);
       // The first line feed reaches row 6 and the second scrolls A out of the window. The column
       // stays 11, which is where B lands.
       consoleText(s, "A\n\nB");
     },
     12, 6, {{10, 5, ' '}, {10, 6, ' '}, {11, 6, 'B'}}},
    {"ConsoleWritesBelowTheWindowThenScrollsIt",
     [](Screen& s) {
       mark(s, 1, 3, 'q');
       mark(s, 1, 4, 'p');
       mark(s, 1, 12, 'z');
       s.window(1, 3, 80, 12);
       streamText(s, "\n\n\n\n\n\n\n\n\n\n");  // to row 13, below the window
       // A is written where the cursor stands, at row 13, and only then is the cursor brought
       // back: the window scrolls once, losing q, and the cursor lands on row 12 with its column
       // kept at 2.
       consoleText(s, "A");
     },
     2, 12, {{1, 13, 'A'}, {1, 3, 'p'}, {1, 11, 'z'}, {1, 12, ' '}}},
    {"ConsoleFarBelowTheWindowLandsOnItsBottomRow",
     [](Screen& s) {
       s.window(1, 3, 80, 12);
       streamText(s, "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n");  // to row 18
       // The line feed leads to row 19, yet the cursor goes straight to the window's bottom row
       // before A is written.
       consoleText(s, "\nA");
     },
     2, 12, {{1, 12, 'A'}, {1, 19, ' '}}},
    {"ConsoleWritesRightOfTheWindowThenWraps",
     [](Screen& s) {
       s.window(10, 5, 20, 8);
       streamText(s, "ABCDEFGHIJKLMNO");  // to column 25
       // Z goes to column 25 although the window ends at 20; the advance after it wraps to column
       // 10 of row 6.
       consoleText(s, "Z");
     },
     10, 6, {{25, 5, 'Z'}}},
    {"ConsoleTabAndNulAreGlyphs",
     [](Screen& s) { consoleText(s, std::string_view("A\tB\0", 4)); },
     5, 1, {{1, 1, 'A'}, {2, 1, '\t'}, {3, 1, 'B'}, {4, 1, 0}}},
    {"StreamIgnoresTheWindow",
     [](Screen& s) {
       s.window(10, 5, 20, 8);
       streamText(s, "ABCDEFGHIJKLMNOP");
     },
     26, 5, {{20, 5, 'K'}, {25, 5, 'P'}, {10, 6, ' '}}},
    {"StreamLineFeedGoesToColumnOne",
     [](Screen& s) {
       s.window(10, 5, 20, 8);
       streamText(s, "A\nB");
     },
     2, 6, {{10, 5, 'A'}, {1, 6, 'B'}}},
    {"StreamWrapsAfterColumn80",
     [](Screen& s) {
       s.gotoxy(79, 1);
       streamText(s, "ABC");
     },
     2, 2, {{79, 1, 'A'}, {80, 1, 'B'}, {1, 2, 'C'}}},
    {"StreamScrollsTheWholeScreen",
     [](Screen& s) {
       mark(s, 1, 1, 'f');
       mark(s, 80, 2, 'm');
       s.window(10, 5, 20, 8);
       s.gotoxy(1, 1);
       // Starting from row 5, twenty line feeds reach row 25 without scrolling. The one after X
       // scrolls once, so f is lost, m moves from row 2 to row 1, and X ends on row 24.
       streamText(s, "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\nX\nY");
     },
     2, 25, {{80, 1, 'm'}, {1, 1, ' '}, {1, 24, 'X'}, {1, 25, 'Y'}}},
    {"StreamWritingColumn80OfRow25Scrolls",
     [](Screen& s) {
       s.gotoxy(80, 25);
       streamText(s, "E");
     },
     1, 25, {{80, 24, 'E'}, {80, 25, ' '}}},
    {"StreamTabGoesToTheNextStop",
     [](Screen& s) { streamText(s, "A\tB\t1234567\tC"); },
     26, 1, {{1, 1, 'A'}, {2, 1, ' '}, {9, 1, 'B'}, {17, 1, '1'}, {25, 1, 'C'}}},
    {"StreamTabFromTheLastStopWraps",
     [](Screen& s) {
       // Stops lie at columns 1, 9, 17 and so on up to 73. The next would be 81, past the edge, so
       // the tab goes to column 1 of the next row.
       s.gotoxy(75, 3);
       streamText(s, "\tZ");
     },
     2, 4, {{1, 4, 'Z'}}},
    {"StreamBackspaceStopsAtColumnOne",
     [](Screen& s) { streamText(s, "\bAB\b\b\bC"); },
     2, 1, {{1, 1, 'C'}, {2, 1, 'B'}}},
    {"StreamCarriageReturnAndBell",
     [](Screen& s) {
       s.window(10, 5, 20, 8);
       streamText(s, "AB\r\aC");
     },
     2, 5, {{1, 5, 'C'}, {10, 5, 'A'}}, 1},
    {"RubOutErasesBackAcrossAWrap",
     [](Screen& s) {
       s.gotoxy(79, 1);
       streamText(s, "ABC");
       // The cursor stands at column 2 of row 2. The first call erases C, the second steps back
       // over the row's edge to column 80 of row 1 and erases B.
       s.streamRubOut();
       s.streamRubOut();
     },
     80, 1, {{79, 1, 'A'}, {80, 1, ' '}, {1, 2, ' '}}},
    {"RubOutAtTheTopLeftDoesNothing",
     [](Screen& s) {
       // The carriage return leaves the cursor on the A, which must survive because there is no
       // earlier cell to erase.
       consoleText(s, "A\r");
       s.streamRubOut();
     },
     1, 1, {{1, 1, 'A'}}},
};
// clang-format on

// The rows a screen reports written, with its state, rebuild it on another
// screen that held what it held before: nothing written goes unreported.
TEST_P(ScreenRules, ItsWrittenRowsAndStateRebuildIt) {
  Screen screen, copy;
  screen.reset();
  copy.reset();
  // Drops the rows reported so far, so that what is taken after the act covers the act alone. Both
  // screens are equal at this point, which the rebuilding relies on.
  screen.takeWrittenRows();
  GetParam().act(screen);
  uint32_t rows = screen.takeWrittenRows();
  // Bit row - 1 stands for the row, the same numbering a channel Snapshot uses.
  for (int row = 1; row <= kRows; ++row)
    if (rows & (1u << (row - 1))) copy.copyRow(row, screen.row(row));
  copy.setState(screen.state());
  for (int row = 1; row <= kRows; ++row)
    for (int column = 1; column <= kColumns; ++column)
      ASSERT_EQ(copy.cell(column, row), screen.cell(column, row)) << "at column " << column << ", row " << row;
  EXPECT_TRUE(copy.state() == screen.state());
  // Taking the rows also clears them, and reading cells or state reports none.
  EXPECT_EQ(screen.takeWrittenRows(), 0u);
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Console, ScreenRules, testing::ValuesIn(kScreenCases),
                         [](const testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

// The edges are int so that values beyond a byte reach the check: 336 cut to eight bits would be
// 80 and pass for a valid right edge.
struct WindowCase {
  int left, top, right, bottom;
  bool valid;
};

TEST(ScreenWindow, AcceptsOnlyRectanglesOnTheScreen) {
  // clang-format off
  const WindowCase cases[] = {
      {1, 1, 80, 25, true},   {80, 25, 80, 25, true}, {5, 5, 5, 5, true},
      {0, 1, 10, 10, false},  {1, 0, 10, 10, false},  {1, 1, 81, 25, false},
      {1, 1, 80, 26, false},  {6, 1, 5, 10, false},   {1, 6, 10, 5, false},
      {-3, -3, 10, 10, false}, {1, 1, 336, 25, false},
  };
  // clang-format on
  for (const WindowCase& c : cases) {
    Screen screen;
    screen.reset();
    // Sets a window and cursor unlike those after a reset, so a rejected call can be seen to
    // change neither. The cursor is at 2 + 4 - 1 = 5 and 3 + 5 - 1 = 7.
    screen.window(2, 3, 40, 20);
    screen.gotoxy(4, 5);
    screen.window(c.left, c.top, c.right, c.bottom);
    const Rect now = screen.currentWindow();
    const Rect expected =
        c.valid ? Rect{uint8_t(c.left), uint8_t(c.top), uint8_t(c.right), uint8_t(c.bottom)} : Rect{2, 3, 40, 20};
    SCOPED_TRACE(testing::Message() << c.left << "," << c.top << "," << c.right << "," << c.bottom);
    EXPECT_EQ(now.left, expected.left);
    EXPECT_EQ(now.top, expected.top);
    EXPECT_EQ(now.right, expected.right);
    EXPECT_EQ(now.bottom, expected.bottom);
    EXPECT_EQ(screen.cursorColumn(), c.valid ? c.left : 5);
    EXPECT_EQ(screen.cursorRow(), c.valid ? c.top : 7);
  }
}

// Positions are not clamped to the window: column 1 gives 1 - 10 + 1 = -8, so the result must be
// signed, and row 11 gives 11 - 5 + 1 = 7 in a window of 4 rows.
TEST(ScreenWhere, CountsFromTheWindowAlsoOutsideIt) {
  Screen screen;
  screen.reset();
  screen.window(10, 5, 20, 8);
  screen.gotoxy(3, 2);
  EXPECT_EQ(screen.wherex(), 3);
  EXPECT_EQ(screen.wherey(), 2);
  streamText(screen, "\n\n\n\n\n");  // column 1, row 11
  EXPECT_EQ(screen.wherex(), -8);
  EXPECT_EQ(screen.wherey(), 7);
}

TEST(ScreenReset, BlanksEverythingAndRestoresTheWholeScreenWindow) {
  Screen screen;
  screen.reset();
  screen.window(3, 3, 9, 9);
  consoleText(screen, "text\a");
  screen.reset();
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      ASSERT_EQ(screen.cell(column, row), kBlank) << column << "," << row;
    }
  }
  const Rect whole = screen.currentWindow();
  EXPECT_EQ(whole.left, 1);
  EXPECT_EQ(whole.top, 1);
  EXPECT_EQ(whole.right, kColumns);
  EXPECT_EQ(whole.bottom, kRows);
  EXPECT_EQ(screen.cursorColumn(), 1);
  EXPECT_EQ(screen.cursorRow(), 1);
  EXPECT_EQ(screen.bells(), 0u);
}

// Checked at compile time, so a violation stops the build. The channel's Region holds a Screen in
// memory shared by two processes, which calls for a type without pointers to virtual functions or
// copying code of its own.
TEST(ScreenModel, IsPlainData) {
  static_assert(std::is_trivially_copyable_v<Screen>);
  static_assert(std::is_standard_layout_v<Screen>);
}

}  // namespace
}  // namespace platform
