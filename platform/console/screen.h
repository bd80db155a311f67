#pragma once
// The 80 by 25 text screen of one program, in code page 866.
//
// Principles of operation:
// - Positions count from 1. The window is given in screen positions; the
//   cursor is kept in screen positions and may lie outside the window
//   (standard output ignores the window, console output writes wherever the
//   cursor stands).
// - The object is plain data (trivially copyable, no pointers), so the
//   simulated PC can read it from memory shared with the program.
//
// Calls:
//   reset()          blank screen, whole-screen window, cursor at 1,1
//   window(l,t,r,b)  set the window, cursor to its top left; ignored unless valid
//   clrscr()         blank the window only, cursor to its top left
//   gotoxy(x,y)      cursor to window column x, row y; ignored outside the window
//   wherex/wherey()  cursor relative to the window, also when outside it
//   consolePut(b)    one byte of console output (bell, backspace, LF, CR, glyph)
//   streamPut(b)     one byte of standard output (LF, CR, tab, backspace, bell, glyph)
//   streamRubOut()   line-input erase: cursor one cell back (across a wrap to
//                    column 80 of the row above), blank written there
//   cell(col,row)    the byte shown at a screen position (blank outside the screen)
//   row(r)           the 80 cells of screen row r (1..25)
//   takeWrittenRows() the rows written since the last call (bit r-1 for row r)
//   copyRow(r, c)    row r takes the 80 cells c, as another screen's row(r) gave them
//   state()          everything but the cells: window, cursor, bell count
//   setState(s)      takes another screen's state(); with copyRow, copies a
//                    screen in parts (the simulated PC receives written rows only)
#include <cstdint>

namespace platform {

inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;
inline constexpr uint8_t kBlank = 0x20;  // what a blanked cell shows

struct Rect {
  uint8_t left, top, right, bottom;
  bool operator==(const Rect&) const = default;
};

class Screen {
 public:
  struct State {
    Rect window;
    uint8_t column, row;
    uint32_t bells;
    bool operator==(const State&) const = default;
  };

  void reset();

  void window(int left, int top, int right, int bottom);
  void clrscr();
  void gotoxy(int x, int y);
  int wherex() const;
  int wherey() const;

  void consolePut(uint8_t byte);
  void streamPut(uint8_t byte);
  void streamRubOut();

  uint8_t cell(int column, int row) const;
  int cursorColumn() const;  // screen column, 1..80
  int cursorRow() const;     // screen row, 1..25
  Rect currentWindow() const;
  uint32_t bells() const;  // how many times the bell has sounded

  const uint8_t* row(int row) const { return cells_[row - 1]; }
  uint32_t takeWrittenRows();
  void copyRow(int row, const uint8_t* cells);
  State state() const { return {window_, column_, row_, bells_}; }
  void setState(const State& state);

 private:
  void blank(const Rect& area);
  void scrollUp(const Rect& area);
  void wrapAndScroll(const Rect& area);
  void put(uint8_t glyph);

  uint8_t cells_[kRows][kColumns];
  Rect window_;
  uint8_t column_, row_;  // cursor, screen positions
  uint32_t bells_;
  uint32_t writtenRows_;
};

}  // namespace platform
