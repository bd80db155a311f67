// Sets the keyboard's typematic delay and rate and its indicator lights
// through the keyboard controller's data port, then waits for a key.
#include "kbdset/kbdset.h"

#include "platform.h"

namespace kbdset {

using platform::clrscr;
using platform::delay;
using platform::getch;
using platform::outportb;

void main() {
  clrscr();
  outportb(0x60, 0xF3);  // set typematic rate and delay
  delay(1000);
  outportb(0x60, 0x64);  // 1000 ms delay, 20.0 characters per second
  delay(1000);
  outportb(0x60, 0xED);  // set indicators
  delay(1000);
  outportb(0x60, 0x01);  // Scroll Lock on, Num Lock and Caps Lock off
  delay(1000);
  getch();
}

}  // namespace kbdset
