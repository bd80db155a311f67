// Two-window terminal on a COM port: typed bytes are echoed in the upper
// area and sent, received bytes are shown in the lower area, until Esc.
#include "terminal/comchat.h"

#include "comport/ccomport.h"
#include "platform.h"
#include "terminal/key_path.h"
#include "terminal/screen_layout.h"
#include "terminal/terminal_start.h"

namespace comchat {

using comport::CCOMport;
using platform::cprintf;

void main() {
  terminal::AreaCursors cursors;
  int8_t ch;

  CCOMport com = terminal::startTerminal(cursors);

  for (;;) {
    terminal::keyPath(com, ch);
    if (com.GetChar(&ch)) {
      terminal::enterReceiveArea(cursors);
      cprintf("%c", ch);
      while (com.GetChar(&ch)) cprintf("%c", ch);  // empty the receive FIFO in one visit
      terminal::leaveReceiveArea(cursors);
    }
  }
}

}  // namespace comchat
