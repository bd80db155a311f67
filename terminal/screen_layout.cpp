#include "terminal/screen_layout.h"

#include "platform.h"

namespace terminal {

static_assert(static_cast<unsigned char>("Прием"[0]) == 0x8F, "program text must be code page 866");

using platform::cprintf;
using platform::gotoxy;
using platform::wherex;
using platform::wherey;
using platform::window;

// The receive position is taken in the heading's window (from row 14) and
// used in the receive window (from row 15): the first received byte lands on
// row 16.
void setUpScreen(AreaCursors& cursors) {
  window(1, 14, 80, 25);
  cprintf("          Прием\n\r");
  cursors.Window2X = wherex();
  cursors.Window2Y = wherey();
  window(1, 2, 80, 12);
  cprintf("          Отправка\n\r");
  cursors.Window1X = wherex();
  cursors.Window1Y = wherey();
  window(1, 3, 80, 12);
}

void enterReceiveArea(AreaCursors& cursors) {
  cursors.Window1X = wherex();
  cursors.Window1Y = wherey();
  window(1, 15, 80, 25);
  gotoxy(cursors.Window2X, cursors.Window2Y);
}

void leaveReceiveArea(AreaCursors& cursors) {
  cursors.Window2X = wherex();
  cursors.Window2Y = wherey();
  window(1, 3, 80, 12);
  gotoxy(cursors.Window1X, cursors.Window1Y);
}

}  // namespace terminal
