/*
 * Takes one waiting key without blocking, so the caller's loop keeps running while nobody types.
 */
#include "terminal/key_path.h"

#include "platform.h"
#include "terminal/port_dialogue.h"

namespace terminal {

using platform::cprintf;
using platform::getch;
using platform::kbhit;

void keyPath(comport::CCOMport& com, int8_t& ch) {
  if (!kbhit()) return;
  ch = static_cast<int8_t>(getch());
  if (ch == 0x1B) DoExit();
  cprintf("%c", ch);
  // Only the screen gets this line feed; the line gets the CR alone.
  if (ch == 0x0D) cprintf("%c", 0x0A);
  com.PutChar(ch);
}

}  // namespace terminal
