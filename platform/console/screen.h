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
//   a == b           the same cells, window, cursor and bell count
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
  uint32_t bells() const;    // how many times the bell has sounded

  bool operator==(const Screen&) const = default;

 private:
  void blank(const Rect& area);
  void scrollUp(const Rect& area);
  void wrapAndScroll(const Rect& area);

  uint8_t cells_[kRows][kColumns];
  Rect window_;
  uint8_t column_, row_;  // cursor, screen positions
  uint32_t bells_;
};

}  // namespace platform
