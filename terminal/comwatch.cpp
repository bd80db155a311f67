// The two-window terminal with a watch on the line: an idle pass sends a NUL
// probe, a NUL received at the top of the loop is answered with a NUL and
// never shown, and twenty probes in a row without a NUL after them report
// the link lost, once per outage: a byte at the top of the loop or an
// answered probe ends the outage.
#include "terminal/comwatch.h"

#include <cstdint>

#include "comport/ccomport.h"
#include "platform.h"
#include "terminal/key_path.h"
#include "terminal/screen_layout.h"
#include "terminal/terminal_start.h"

namespace comwatch {

using comport::CCOMport;
using platform::cprintf;
using platform::printf;

int8_t NoCon = 0;    // 1 once the outage is reported, until a byte comes at the top of the loop or a probe is answered
int16_t DeadCt = 0;  // probes since the last reset that found no NUL right after them

void main() {
  terminal::AreaCursors cursors;
  int8_t ch;

  CCOMport com = terminal::startTerminal(cursors);

  for (;;) {
    terminal::keyPath(com, ch);
    if (com.GetChar(&ch)) {
      NoCon = 0;
      terminal::enterReceiveArea(cursors);
      if (ch == 0x00) {
        com.PutChar(0x00);  // answer the peer's probe
      } else {
        cprintf("%c", ch);
      }
      terminal::leaveReceiveArea(cursors);
    } else if (DeadCt >= 20) {
      if (NoCon == 0) printf("Обрыв!!!\n");
      NoCon = 1;
      DeadCt = 0;
    } else {
      com.PutChar(0x00);  // probe
      if (!com.GetChar(&ch)) {
        DeadCt++;
      } else if (ch == 0x00) {
        // The probe's answer: the link is back, so a later outage is
        // reported again.
        DeadCt = 0;
        NoCon = 0;
      } else {
        // Not the probe's answer but a byte the peer sent: show it rather
        // than lose it. It still counts as a missed probe.
        terminal::enterReceiveArea(cursors);
        cprintf("%c", ch);
        terminal::leaveReceiveArea(cursors);
        DeadCt++;
      }
    }
  }
}

}  // namespace comwatch
