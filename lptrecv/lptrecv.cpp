// Receives eleven-bit frames clocked in over two printer status lines
// (clock on bit 6, data on bit 5) and prints each good byte in hexadecimal or
// the name of the check that failed. Ends at once when the keyboard
// controller shows its input buffer full.
#include "lptrecv/lptrecv.h"

#include "platform.h"

namespace lptrecv {

using platform::clrscr;
using platform::inportb;
using platform::outportb;
using platform::printf;
using platform::terminate;

// Waits for the clock line: c = 1 for a low-then-high cycle, c = 0 for high.
// Every poll first looks at the keyboard controller.
void waitc(int8_t c) {
  uint8_t a;
  if (c != 0 && c != 1) return;
  if (c == 1) {
    do {
      if (inportb(0x64) & 0x02) terminate(0);
      a = inportb(0x379) & 0x40;
    } while (a != 0);
  }
  do {
    if (inportb(0x64) & 0x02) terminate(0);
    a = inportb(0x379) & 0x40;
  } while (a == 0);
}

int8_t readData() {
  uint8_t d1 = inportb(0x379);
  d1 = (d1 & 0x20) / 32;
  return static_cast<int8_t>(d1);
}

void main() {
  uint8_t mn[8];
  uint8_t a, p, d;
  uint16_t i;

  mn[0] = 1;
  mn[1] = 2;
  mn[2] = 4;
  mn[3] = 8;
  mn[4] = 16;
  mn[5] = 32;
  mn[6] = 64;
  mn[7] = 128;
  clrscr();
  outportb(0x378, 0xFF);

  for (;;) {
    a = 0;
    p = 0;
    waitc(1);
    if (readData() == 1) {
      printf("Start Bit Error");
      continue;
    }
    waitc(0);
    for (i = 0; i < 8; i++) {
      waitc(1);
      d = readData();
      a = static_cast<uint8_t>(a + d * mn[i]);
      p = p ^ d;
      waitc(0);
    }
    waitc(1);
    d = readData();
    if (d == p) {
      printf("Parity Error");
      continue;
    }
    waitc(0);
    waitc(1);
    d = readData();
    if (d == 1) {
      printf("%x ", a);
      waitc(0);
    } else {
      printf("Stop Bit Error");
    }
  }
}

}  // namespace lptrecv
